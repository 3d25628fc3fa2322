// sys_web.cpp - the seam of sys.h in the browser, on emscripten's SDL.
//
// Differences from posix/sys_posix.cpp: the key state comes from the emulation's
// keyboard array, which its headers index by their own key numbers (the
// numbers function_input.cpp is compiled with here); polling pumps every
// browser event first, as SDL does on the desktop, and tells the page how
// far the game has got; it looks for a gamepad each frame while none is open
// (sys_web_pad.cpp); and every save is handed on to the page's storage
// once it is complete (library_kovrin.js).
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>

#include "platform/sdl_queue.h"
#include "platform/sys.h"
#include "platform/web/sys_web_pad.h"

extern "C" {
// library_kovrin.js
void kovrin_web_frame(int polls);
void kovrin_web_wait(Uint32 ms);  // returns once the game's clock has moved on by ms
void kovrin_web_persist();
}

namespace {

int polls = 0;
// Browser time of the last hand-back to the browser; see SysPollEvent. The
// first frame counts from itself (-1 until then): the game starts on the
// player's click, however long the page was open before it.
double lastYield = -1;
constexpr double kMaxBusyMs = 100;

}  // namespace

// The page's canvas is always there to show the screen.
int SysVideoShown() { return 1; }

Uint32 SysGetTicks() { return SDL_GetTicks(); }

void SysDelay(Uint32 ms) {
    kovrin_web_wait(ms);  // hands the browser its turn until the time is up
    lastYield = emscripten_get_now();
}

int SysPollEvent(SDL_Event *event) {
    // A frame only waits, and so lets the browser draw and take keys, when it
    // took less than its 16 ms. A machine too slow for that would never give
    // the browser a turn; after this long without one, take a turn here.
    const double now = emscripten_get_now();
    if (lastYield < 0) lastYield = now;
    if (now - lastYield > kMaxBusyMs) {
        emscripten_sleep(0);
        lastYield = emscripten_get_now();
    }
    WebPadFrame();
    SDL_PumpEvents();
    const int taken = TakeEveryQueuedEvent(event);
    kovrin_web_frame(++polls);
    return taken;
}

Uint8 *SysGetKeyState() { return const_cast<Uint8 *>(SDL_GetKeyboardState(nullptr)); }

size_t SysWrite(const void *data, size_t size, FILE *file) { return fwrite(data, 1, size, file); }

int SysFlushFile(FILE *file) { return fflush(file) == 0 && fsync(fileno(file)) == 0 ? 0 : -1; }

// A save is complete once it has its final name: the page copies it to the
// browser's storage at once, before the game goes on.
int SysReplaceFile(const char *from, const char *to) {
    const int result = rename(from, to) == 0 ? 0 : -1;
    kovrin_web_persist();
    return result;
}

void SysSync() { kovrin_web_persist(); }

// The browser has no menu program to hand over to.
void SysExecMenu() {}

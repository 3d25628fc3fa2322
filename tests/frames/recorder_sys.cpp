// recorder_sys.cpp - the machine of the frame recorder: sys.h on a virtual
// clock, scripted input, and a frame written each time the game polls for
// the event of a frame (right after halt() presented it).
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "frame_stream.h"
#include "platform/presented_frame.h"
#include "platform/sys.h"
#include "platform/variant.h"
#include "recorder.h"

namespace {

Uint32 g_now = 0;
int g_frame = 0;  // frames polled so far: the number of the frame being drawn
bool g_held[CTL_COUNT];
bool g_next[CTL_COUNT];
Planner g_planner = nullptr;
int g_frameLimit = 0;  // 0: none
FILE *g_stream = nullptr;
bool g_ok = true;
int g_recorded = 0;
Uint8 g_keyState[SDLK_LAST];
char g_joystick;  // its address stands for the open joystick
frames::Frame g_frameBuffer;

}  // namespace

void HoldNext(Control control) { g_next[control] = true; }
void SetPlanner(Planner planner) { g_planner = planner; }
void SetFrameLimit(int frames) { g_frameLimit = frames; }
void RecordTo(FILE *stream) { g_stream = stream; }
int FramesRecorded() { return g_recorded; }
bool RecordingOk() { return g_ok; }

void RecordFrame() {
    PresentedFrame f;
    if (g_stream == nullptr || !GetPresentedFrame(&f)) {
        g_ok = false;
        return;
    }
    g_frameBuffer.w = f.w;
    g_frameBuffer.h = f.h;
    g_frameBuffer.rgb.resize(static_cast<size_t>(f.ncolors) * 3);
    for (int i = 0; i < f.ncolors; i++) {
        g_frameBuffer.rgb[3 * i] = f.colors[i].r;
        g_frameBuffer.rgb[3 * i + 1] = f.colors[i].g;
        g_frameBuffer.rgb[3 * i + 2] = f.colors[i].b;
    }
    g_frameBuffer.pixels.resize(static_cast<size_t>(f.w) * f.h);
    for (int y = 0; y < f.h; y++)
        std::memcpy(&g_frameBuffer.pixels[static_cast<size_t>(y) * f.w], f.pixels + y * f.pitch, f.w);
    if (!frames::WriteFrame(g_stream, g_frameBuffer)) g_ok = false;
    g_recorded++;
}

// --- the seam

// The recorder reads the frames from memory, on SDL's dummy video.
int SysVideoShown() { return 1; }

Uint32 SysGetTicks() { return g_now; }

void SysDelay(Uint32 ms) { g_now += ms; }

int SysPollEvent(SDL_Event *) {
    RecordFrame();
    std::memset(g_next, 0, sizeof g_next);
    if (g_planner != nullptr) g_planner(g_frame);
    std::memcpy(g_held, g_next, sizeof g_held);
    g_frame++;
    if (g_frameLimit > 0 && g_frame > g_frameLimit) {
        fprintf(stderr, "recorder: the game ran past the %d frames of its script without ending\n",
                g_frameLimit);
        fflush(g_stream);
        _exit(1);
    }
    return 0;
}

Uint8 *SysGetKeyState() {
    std::memset(g_keyState, 0, sizeof g_keyState);
    if constexpr (!kHandheld) {
        static constexpr SDLKey kKey[CTL_COUNT] = {SDLK_z,    SDLK_z,     SDLK_x,
                                                   SDLK_LEFT, SDLK_RIGHT, SDLK_ESCAPE};
        for (int c = 0; c < CTL_COUNT; c++) {
            if (g_held[c]) g_keyState[kKey[c]] = 1;
        }
    }
    return g_keyState;
}

int SysJoystickInit() { return 0; }

SDL_Joystick *SysJoystickOpen() {
    return kHandheld ? reinterpret_cast<SDL_Joystick *>(&g_joystick) : nullptr;
}

void SysJoystickClose(SDL_Joystick *) {}

Sint16 SysJoystickAxis(SDL_Joystick *, int) { return 0; }

Uint8 SysJoystickHat(SDL_Joystick *, int) { return SDL_HAT_CENTERED; }

// The handheld's buttons: B is its main and confirm key, Y cancels, 2 and 6
// are the stick's left and right, START + L + R quits.
Uint8 SysJoystickButton(SDL_Joystick *, int button) {
    switch (button) {
        case 13:
            return g_held[CTL_MAIN] || g_held[CTL_CONFIRM];
        case 15:
            return g_held[CTL_CANCEL];
        case 2:
            return g_held[CTL_LEFT];
        case 6:
            return g_held[CTL_RIGHT];
        case 8:
        case 10:
        case 11:
            return g_held[CTL_QUIT];
        default:
            return 0;
    }
}

size_t SysWrite(const void *data, size_t size, FILE *file) { return fwrite(data, 1, size, file); }

// The files only have to be right, not to survive a power cut.
int SysFlushFile(FILE *file) { return fflush(file) == 0 ? 0 : -1; }

int SysReplaceFile(const char *from, const char *to) { return rename(from, to) == 0 ? 0 : -1; }

void SysSync() {}

void SysExecMenu() {}

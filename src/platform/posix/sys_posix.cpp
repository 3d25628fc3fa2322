// sys_posix.cpp - the seam of sys.h for the desktop and handheld programs on
// Linux: SDL and the C library, called directly.
#include "platform/sdl_queue.h"
#include "platform/sys.h"
#include "platform/video_shown.h"

#include <unistd.h>

#include <cstdio>

int SysVideoShown() { return VideoDriverShown(); }

Uint32 SysGetTicks() { return SDL_GetTicks(); }

void SysDelay(Uint32 ms) { SDL_Delay(ms); }

int SysPollEvent(SDL_Event *event) { return TakeEveryQueuedEvent(event); }

Uint8 *SysGetKeyState() { return SDL_GetKeyState(nullptr); }

size_t SysWrite(const void *data, size_t size, FILE *file) { return fwrite(data, 1, size, file); }

int SysFlushFile(FILE *file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0 ? 0 : -1; }

int SysReplaceFile(const char *from, const char *to) { return std::rename(from, to) == 0 ? 0 : -1; }

void SysSync() { sync(); }

void SysExecMenu() {
    if (chdir("/usr/gp2x") != 0) {
        // Still try the absolute path: the menu may start from anywhere.
    }
    execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", static_cast<char *>(nullptr));
}

// sys_sdl.cpp - the seam of sys.h as the shipped programs have it.
#include "platform/sys.h"

#include <unistd.h>

Uint32 SysGetTicks() { return SDL_GetTicks(); }

void SysDelay(Uint32 ms) { SDL_Delay(ms); }

int SysPollEvent(SDL_Event *event) { return SDL_PollEvent(event); }

Uint8 *SysGetKeyState() { return SDL_GetKeyState(nullptr); }

size_t SysWrite(const void *data, size_t size, FILE *file) { return fwrite(data, 1, size, file); }

void SysSync() { sync(); }

void SysExecMenu() {
    if (chdir("/usr/gp2x") != 0) {
        // Still try the absolute path: the menu may start from anywhere.
    }
    execl("/usr/gp2x/gp2xmenu", "/usr/gp2x/gp2xmenu", static_cast<char *>(nullptr));
}

// video_shown.h - whether the video SDL_Init started shows anything to the
// player.
//
// With no display to open (DISPLAY unset, or naming a display nobody
// serves), the SDL 1.2 built on SDL 2 falls back to a video driver that
// draws into memory alone: the game would run unseen until it is killed.
// Such a driver is taken only when SDL_VIDEODRIVER asks for it by name, as
// the tests and benchmarks do. Shared by the machines whose SDL may fall
// back so (sys_posix.cpp, sys_windows.cpp) and by kovrin-window-scale, which
// must not measure a desktop that is not there.
#pragma once

#include <SDL.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

// SDL_VIDEODRIVER names `name`: it is that name, or a list (SDL 2 takes
// several, separated by commas) that holds it. Names are compared without
// regard to ASCII case, as SDL compares them.
inline bool VideoDriverAsked(const char *name) {
    const std::size_t length = std::strlen(name);
    for (const char *p = std::getenv("SDL_VIDEODRIVER"); p != nullptr && *p != '\0';) {
        const std::size_t n = std::strcspn(p, ",");
        if (n == length && strncasecmp(p, name, n) == 0) return true;
        p += p[n] == ',' ? n + 1 : n;
    }
    return false;
}

// 1 when the video driver SDL_Init picked shows the screen, or when
// SDL_VIDEODRIVER names it; else 0, with SDL's error saying why. SDL's
// video must be started.
inline int VideoDriverShown() {
    // SDL 2's drivers that show nothing: memory alone, memory with the
    // keyboards read from the system, memory for rendering off the screen.
    static const char *const kUnseen[] = {"dummy", "evdev", "offscreen"};
    char name[32] = "";
    if (SDL_VideoDriverName(name, sizeof name) == nullptr) return 1;
    bool unseen = false;
    for (const char *u : kUnseen) unseen = unseen || strcasecmp(name, u) == 0;
    if (!unseen || VideoDriverAsked(name)) return 1;
    SDL_SetError("no display to show the game on (SDL's %s video shows nothing)", name);
    return 0;
}

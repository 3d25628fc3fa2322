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

#include <cstddef>
#include <cstdlib>

namespace video_shown {

// a and b's first n characters are the same but for ASCII case (SDL
// compares driver names so).
inline bool SameName(const char *a, const char *b, std::size_t n) {
    for (std::size_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (x == '\0') return true;
    }
    return true;
}

inline std::size_t Length(const char *s) {
    std::size_t n = 0;
    while (s[n] != '\0') n++;
    return n;
}

// SDL_VIDEODRIVER names `name`: it is that name, or a list (SDL 2 takes
// several, separated by commas) that holds it.
inline bool Asked(const char *name) {
    const char *asked = std::getenv("SDL_VIDEODRIVER");
    const std::size_t length = Length(name);
    for (const char *p = asked; p != nullptr && *p != '\0';) {
        std::size_t n = 0;
        while (p[n] != '\0' && p[n] != ',') n++;
        if (n == length && SameName(p, name, n)) return true;
        p += p[n] == ',' ? n + 1 : n;
    }
    return false;
}

}  // namespace video_shown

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
    for (const char *u : kUnseen) unseen = unseen || video_shown::SameName(name, u, sizeof name);
    if (!unseen || video_shown::Asked(name)) return 1;
    SDL_SetError("no display to show the game on (SDL's %s video shows nothing)", name);
    return 0;
}

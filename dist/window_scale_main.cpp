// kovrin-window-scale - prints the factor by which the launcher has the
// SDL layer enlarge the game's window: the largest that fits the desktop
// SDL reports, at least 2. Prints nothing and fails when SDL cannot start
// its video (no desktop); the launcher then uses 2.
#include <SDL.h>

#include <cstdio>

#include "window_scale.h"

int main(int, char **) {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    // Before any video mode is set, the current mode is the desktop's.
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    const int w = info != nullptr ? info->current_w : 0, h = info != nullptr ? info->current_h : 0;
    SDL_Quit();
    if (w <= 0 || h <= 0) return 1;
    std::printf("%d\n", WindowScale(w, h));
    return 0;
}

// kovrin-window-scale - prints the factor by which the launcher has the
// window enlarged:
//
//   kovrin-window-scale          the largest that fits the desktop SDL
//                                reports, with room for its frame, at least 2
//   kovrin-window-scale FACTOR   FACTOR (1 to 99, KOVRIN_SCALE), or the
//                                largest whose window fits the desktop when
//                                FACTOR's would not
//
// Prints nothing and fails when SDL shows no desktop (no display, or only a
// video that shows nothing, which the game refuses too) or the argument is
// not such a factor; the launcher then keeps its own choice.
#include <SDL.h>

#include <cstdio>

#include "platform/video_shown.h"
#include "window_scale.h"

int main(int argc, char **argv) {
    const int asked = argc > 1 ? ScaleFactor(argv[1]) : 0;
    if (argc > 2 || (argc == 2 && asked == 0)) return 2;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    // Before any video mode is set, the current mode is the desktop's.
    const SDL_VideoInfo *info = VideoDriverShown() ? SDL_GetVideoInfo() : nullptr;
    const int w = info != nullptr ? info->current_w : 0, h = info != nullptr ? info->current_h : 0;
    SDL_Quit();
    if (w <= 0 || h <= 0) return 1;
    std::printf("%d\n", asked > 0 ? FittingScale(asked, w, h) : WindowScale(w, h));
    return 0;
}

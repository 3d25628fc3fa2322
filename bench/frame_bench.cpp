// frame_bench.cpp - prints what a frame's drawing and presentation cost:
// the clear-and-blit rebuild every scene does, number drawing, and the
// enlarged display at several zoom factors (time and the largest surface
// the enlargement makes). Figures only; nothing here passes or fails.
//
//   build/kovrin_bench [frames]     (run from anywhere; uses SDL's dummy video)
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/function.h"

namespace {

double MicrosPerFrame(int frames, void (*frame)()) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) frame();
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    return took.count() / frames;
}

void RebuildFrame() {
    ClearSecondary();
    Blt(2, 0, 0);                          // background
    BltRect(1, 150, 100, 128, 0, 64, 96);  // figure
    BltRect(1, 150, 164, 0, 32, 32, 32);   // log
    BltNumericImage2(12345, 9, 50, 10, 18, 0, 0, 10, 8);
    BltNumericImage2(59, 2, 150, 42, 18, 0, 0, 10, 8);
}

void PresentPlain() {
    gameflag[GF_SCREEN_ZOOM] = 0;
    halt();
}

int g_zoom = 2;
void PresentZoomed() {
    gameflag[GF_SCREEN_ZOOM] = g_zoom;
    halt();
}

}  // namespace

int main(int argc, char **argv) {
    const int frames = argc > 1 ? atoi(argv[1]) : 2000;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    g_screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 8, 0);
    if (g_screen == nullptr) return 1;
    // Stand-in pictures of the stage's sizes: background, sheet, digits.
    CreateSurface(2, 320, 240);
    CreateSurface(1, 256, 224);
    CreateSurface(18, 100, 8);

    printf("frames measured: %d\n", frames);
    printf("rebuild (clear, 3 blits, 11 digits): %8.1f us/frame\n", MicrosPerFrame(frames, RebuildFrame));
    printf("present, plain flip:                 %8.1f us/frame\n", MicrosPerFrame(frames, PresentPlain));
    for (int zoom : {2, 3, 16, 204, 320, 100000, 2147483647}) {
        g_zoom = zoom;
        const int z = zoom < SCREEN_W ? zoom : SCREEN_W;
        const int w = (SCREEN_W + z - 1) / z * z, h = (SCREEN_H + z - 1) / z * z;
        printf("present, zoom %10d:            %8.1f us/frame, largest copy %d x %d = %d bytes\n", zoom,
               MicrosPerFrame(frames / 4 + 1, PresentZoomed), w, h, w * h);
    }
    ReleaseAllBitmaps();
    SDL_Quit();
    return 0;
}

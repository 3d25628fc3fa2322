// window_scaling.cpp - the game's 320x240 screen shown enlarged by a whole
// factor, with sharp pixels, as the Linux launcher has the SDL layer show
// it there.
//
// The classic SDL 1.2 (on Windows, and in the portable Linux download) shows
// a screen at the size it was asked for. The program's calls that open,
// colour and present the screen are therefore wrapped at link time
// (-Wl,--wrap, kovrin_window_scaling of cmake/machine.cmake): the game gets
// a screen of the size it asked for, kept in memory, and each presented
// frame goes to the real screen with every pixel repeated factor times
// across and down. In a window the factor is the largest whole one that
// fits the desktop (at least 2; KOVRIN_SCALE chooses another, 1 to 99, as
// long as the window is no larger than the desktop);
// full screen takes the desktop's own size and centres the largest whole
// enlargement that fits in it, on black.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "window_scale.h"

extern "C" {
SDL_Surface *__real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
int __real_SDL_Flip(SDL_Surface *screen);
int __real_SDL_SetPalette(SDL_Surface *surface, int flags, SDL_Color *colors, int first, int n);
int __real_SDL_SetColors(SDL_Surface *surface, SDL_Color *colors, int first, int n);
SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);
int __wrap_SDL_Flip(SDL_Surface *screen);
int __wrap_SDL_SetPalette(SDL_Surface *surface, int flags, SDL_Color *colors, int first, int n);
int __wrap_SDL_SetColors(SDL_Surface *surface, SDL_Color *colors, int first, int n);
}

namespace {

SDL_Surface *shown;  // the real screen
SDL_Surface *drawn;  // the game's screen, in memory
int factor = 1, left = 0, top = 0;

void Forget() {
    if (drawn != nullptr) SDL_FreeSurface(drawn);
    drawn = nullptr;
    shown = nullptr;
}

}  // namespace

SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    Forget();
    // Before a mode is set, the current one is the desktop's.
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    const int desktopW = info != nullptr ? info->current_w : 0,
              desktopH = info != nullptr ? info->current_h : 0;
    int scale = 1, shownW = width, shownH = height;
    if ((flags & SDL_FULLSCREEN) != 0) {
        if (desktopW >= width && desktopH >= height && width > 0 && height > 0) {
            scale = desktopW / width < desktopH / height ? desktopW / width : desktopH / height;
            shownW = desktopW;
            shownH = desktopH;
        }
    } else {
        // A factor asked for is kept as long as the window fits the desktop,
        // as the launcher keeps it.
        scale = ScaleFactor(std::getenv("KOVRIN_SCALE"));
        if (scale > 0) {
            scale = FittingScale(scale, desktopW, desktopH);
        } else {
            scale = desktopW > 0 && desktopH > 0 ? WindowScale(desktopW, desktopH) : 2;
        }
        shownW = width * scale;
        shownH = height * scale;
    }
    if (scale > 1 || shownW != width || shownH != height) {
        SDL_Surface *screen = __real_SDL_SetVideoMode(shownW, shownH, bpp, flags);
        SDL_Surface *memory =
            screen != nullptr ? SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, bpp, screen->format->Rmask,
                                                     screen->format->Gmask, screen->format->Bmask, 0)
                              : nullptr;
        if (memory != nullptr && memory->format->BytesPerPixel == 1 && screen->format->BytesPerPixel == 1) {
            shown = screen;
            drawn = memory;
            factor = scale;
            left = (shownW - width * scale) / 2;
            top = (shownH - height * scale) / 2;
            SDL_FillRect(shown, nullptr, 0);
            return drawn;
        }
        if (memory != nullptr) SDL_FreeSurface(memory);
    }
    // Unenlarged: the game draws straight on the real screen.
    return __real_SDL_SetVideoMode(width, height, bpp, flags);
}

int __wrap_SDL_SetPalette(SDL_Surface *surface, int flags, SDL_Color *colors, int first, int n) {
    const int result = __real_SDL_SetPalette(surface, flags, colors, first, n);
    if (surface != nullptr && surface == drawn) __real_SDL_SetPalette(shown, flags, colors, first, n);
    return result;
}

int __wrap_SDL_SetColors(SDL_Surface *surface, SDL_Color *colors, int first, int n) {
    const int result = __real_SDL_SetColors(surface, colors, first, n);
    if (surface != nullptr && surface == drawn) __real_SDL_SetColors(shown, colors, first, n);
    return result;
}

int __wrap_SDL_Flip(SDL_Surface *screen) {
    if (screen == nullptr || screen != drawn) return __real_SDL_Flip(screen);
    if (SDL_LockSurface(shown) != 0) return -1;
    const int w = drawn->w, h = drawn->h;
    for (int y = 0; y < h; y++) {
        const Uint8 *from = static_cast<const Uint8 *>(drawn->pixels) + y * drawn->pitch;
        Uint8 *row = static_cast<Uint8 *>(shown->pixels) + (top + y * factor) * shown->pitch + left;
        for (int x = 0; x < w; x++) std::memset(row + x * factor, from[x], static_cast<size_t>(factor));
        for (int k = 1; k < factor; k++)
            std::memcpy(row + k * shown->pitch, row, static_cast<size_t>(w * factor));
    }
    SDL_UnlockSurface(shown);
    return __real_SDL_Flip(shown);
}

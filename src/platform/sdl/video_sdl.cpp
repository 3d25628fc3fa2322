// video_sdl.cpp - the SDL drawing backend of the desktop and handheld
// programs: the 128 bitmap slots as SDL surfaces, blits, the palette, and
// the enlarged display through SDL_gfx.
#include <SDL_rotozoom.h>

#include <algorithm>
#include <cstring>

#include "platform/function.h"
#include "platform/presented_frame.h"
#include "platform/sdl/video_keying.h"
#include "platform/video_backend.h"

SDL_Surface *g_screen = nullptr;

static SDL_Surface *bitmap[BITMAP_MAX];

static bool ValidSlot(int slot) { return slot >= 0 && slot < BITMAP_MAX; }

SDL_Surface *GetBitmapSurface(int slot) { return ValidSlot(slot) ? bitmap[slot] : nullptr; }

static Uint32 BlackPixel() { return SDL_MapRGBA(g_screen->format, 0, 0, 0, 255); }

// Keys the slot's picture on the screen colour nearest to its own palette
// entry 0.
static void KeyOnPaletteEntry0(int slot) {
    SDL_Surface *s = bitmap[slot];
    SDL_Palette *pal = s->format->palette;
    if (pal == nullptr || g_screen == nullptr) return;
    const SDL_Color &c = pal->colors[0];
    KeySlotPicture(slot, s, SDL_MapRGBA(g_screen->format, c.r, c.g, c.b, 0));
}

int LoadBitmap(const char *path, int slot, int colorKey) {
    if (!ValidSlot(slot)) return -1;
    ReleaseBitmap(slot);
    bitmap[slot] = SDL_LoadBMP_RW(SDL_RWFromFile(path, "rb"), 1);
    if (bitmap[slot] == nullptr) return -1;
    if (colorKey) KeyOnPaletteEntry0(slot);
    return 0;
}

void ReleaseBitmap(int slot) {
    if (!ValidSlot(slot) || bitmap[slot] == nullptr) return;
    ForgetSlotPicture(slot);
    SDL_FreeSurface(bitmap[slot]);
    bitmap[slot] = nullptr;
}

void ReleaseAllBitmaps() {
    for (int slot = 0; slot < BITMAP_MAX; slot++) ReleaseBitmap(slot);
}

void CreateSurface(int slot, int w, int h) {
    if (!ValidSlot(slot)) return;
    ReleaseBitmap(slot);
    SDL_Surface *raw = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    if (raw == nullptr) return;
    bitmap[slot] = SDL_DisplayFormat(raw);
    SDL_FreeSurface(raw);
}

void SetColorKey(int slot, int on) {
    SDL_Surface *s = GetBitmapSurface(slot);
    if (s == nullptr) return;
    if (on) {
        KeyOnPaletteEntry0(slot);
    } else {
        UnkeySlotPicture(slot, s);
    }
}

static void CopyPalette(SDL_Surface *from, SDL_Surface *to) {
    if (from == nullptr || to == nullptr || from->format->palette == nullptr) return;
    SDL_SetPalette(to, SDL_LOGPAL | SDL_PHYSPAL, from->format->palette->colors, 0, 256);
}

void SetGscreenPalette(int slot) { CopyPalette(GetBitmapSurface(slot), g_screen); }

void SetPalette(int srcSlot, int dstSlot) {
    CopyPalette(GetBitmapSurface(srcSlot), GetBitmapSurface(dstSlot));
}

void Blt(int slot, int x, int y) {
    SDL_Surface *s = GetBitmapSurface(slot);
    if (s == nullptr) return;
    BltRect(slot, x, y, 0, 0, s->w, s->h);
}

void BltRect(int slot, int dx, int dy, int sx, int sy, int w, int h) {
    SDL_Surface *s = GetBitmapSurface(slot);
    if (s == nullptr || g_screen == nullptr) return;
    SDL_Rect src = {static_cast<Sint16>(sx), static_cast<Sint16>(sy), static_cast<Uint16>(w),
                    static_cast<Uint16>(h)};
    SDL_Rect dst = {static_cast<Sint16>(dx), static_cast<Sint16>(dy), 0, 0};
    DrawSlotPicture(slot, s, &src, &dst);
}

// SDL 2 fills an 8-bit surface with stores that go around the cache; where
// the screen happens to lie in memory, that one fill has cost as much as all
// the rest of a frame's own work. The same pixels set row by row cost next
// to nothing.
void ClearSecondary() {
    SDL_Rect all = {0, 0, SCREEN_W, SCREEN_H};
    if (g_screen->format->BytesPerPixel != 1 || SDL_MUSTLOCK(g_screen)) {
        SDL_FillRect(g_screen, &all, BlackPixel());
        return;
    }
    // As SDL_FillRect does: the rectangle within the screen's clip rectangle.
    const SDL_Rect &clip = g_screen->clip_rect;
    const int x0 = std::max<int>(all.x, clip.x), x1 = std::min<int>(all.x + all.w, clip.x + clip.w);
    const int y0 = std::max<int>(all.y, clip.y), y1 = std::min<int>(all.y + all.h, clip.y + clip.h);
    const Uint8 black = static_cast<Uint8>(BlackPixel());
    for (int y = y0; y < y1 && x0 < x1; y++) {
        std::memset(static_cast<Uint8 *>(g_screen->pixels) + y * g_screen->pitch + x0, black,
                    static_cast<size_t>(x1 - x0));
    }
}

void PresentScreen() { SDL_Flip(g_screen); }

void BltGSreface(int zoom) {
    if (g_screen == nullptr || zoom < 2) return;
    // The screen keeps its size, so only its top-left 320/zoom by 240/zoom
    // pixels survive the enlargement: zoom just that corner. From 320 on, the
    // corner is the single pixel (0, 0) filling everything, so larger factors
    // change nothing.
    zoom = std::min(zoom, SCREEN_W);
    const int cw = (SCREEN_W + zoom - 1) / zoom;
    const int ch = (SCREEN_H + zoom - 1) / zoom;
    if (SDL_MUSTLOCK(g_screen) && SDL_LockSurface(g_screen) < 0) return;
    // SDL_gfx widens the corner's rows zoom times; each wide row then goes
    // into the screen zoom times over. Zooming the rows too would cost
    // SDL_gfx's loop for every pixel of the screen, repeating them costs a
    // copy of each screen row; the frame is the same. The wide rows are
    // copied as they are, which is what blitting them would do: they hold
    // the screen's own palette indices.
    SDL_Surface *corner = SDL_CreateRGBSurfaceFrom(g_screen->pixels, cw, ch, 8, g_screen->pitch, 0, 0, 0, 0);
    SDL_Surface *wide = corner != nullptr ? rotozoomSurfaceXY(corner, 0.0, zoom, 1.0, 0) : nullptr;
    if (corner != nullptr) SDL_FreeSurface(corner);
    if (wide != nullptr && wide->format->BitsPerPixel == 8 && wide->w >= SCREEN_W && wide->h >= ch &&
        (!SDL_MUSTLOCK(wide) || SDL_LockSurface(wide) == 0)) {
        // Within the screen's clip rectangle, as a blit would be.
        const SDL_Rect &clip = g_screen->clip_rect;
        const int x0 = std::max<int>(0, clip.x), x1 = std::min<int>(SCREEN_W, clip.x + clip.w);
        const int y0 = std::max<int>(0, clip.y), y1 = std::min<int>(SCREEN_H, clip.y + clip.h);
        Uint8 *to = static_cast<Uint8 *>(g_screen->pixels);
        const Uint8 *from = static_cast<const Uint8 *>(wide->pixels);
        for (int y = y0; y < y1 && x0 < x1; y++) {
            std::memcpy(to + y * g_screen->pitch + x0, from + (y / zoom) * wide->pitch + x0,
                        static_cast<size_t>(x1 - x0));
        }
        if (SDL_MUSTLOCK(wide)) SDL_UnlockSurface(wide);
    }
    if (wide != nullptr) SDL_FreeSurface(wide);
    if (SDL_MUSTLOCK(g_screen)) SDL_UnlockSurface(g_screen);
}

bool GetPresentedFrame(PresentedFrame *frame) {
    if (g_screen == nullptr || g_screen->format->palette == nullptr) return false;
    frame->w = g_screen->w;
    frame->h = g_screen->h;
    frame->pitch = g_screen->pitch;
    frame->pixels = static_cast<const Uint8 *>(g_screen->pixels);
    frame->colors = g_screen->format->palette->colors;
    frame->ncolors = g_screen->format->palette->ncolors;
    return true;
}

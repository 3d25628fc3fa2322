// video_soft.cpp - the drawing backend that keeps every picture, and the
// frame itself, as 8-bit palette indices in the game's own memory, for
// screens that are not 8-bit palettised surfaces (the browser's canvas).
//
// It gives the same indices as SDL's 8-bit blits (soft_draw.h has the
// rules) and hands SDL only the finished frame: on an 8-bit screen the
// indices and the palette, on any other the colours they stand for.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/function.h"
#include "platform/presented_frame.h"
#include "platform/soft/soft_draw.h"
#include "platform/video_backend.h"

SDL_Surface *g_screen = nullptr;

namespace {

SoftPicture bitmap[BITMAP_MAX];

// The frame being drawn and the screen palette it is read with.
uint8_t framePixels[SCREEN_W * SCREEN_H];
SoftColor screenPalette[SOFT_PALETTE_SIZE];
constexpr SoftTarget kFrame = {framePixels, SCREEN_W, SCREEN_H, SCREEN_W};

// The screen the frame and palette above belong to; another g_screen (a new
// video mode) starts them afresh.
SDL_Surface *knownScreen = nullptr;

// Every change to any palette (or a slot's picture) bumps the stamp; a
// slot's colour map is good while it carries the current stamp.
unsigned paletteStamp = 1;
uint8_t slotMap[BITMAP_MAX][SOFT_PALETTE_SIZE];
bool slotMapped[BITMAP_MAX];  // false: the slot's pixels are screen indices already
unsigned slotMapStamp[BITMAP_MAX];

// Set once a frame has been presented (GetPresentedFrame).
bool presented = false;

// Screen colours for screens of more than 8 bits, good for presentStamp.
Uint32 screenColor[SOFT_PALETTE_SIZE];
unsigned presentStamp = 0;

// The frame as last handed to the screen, and the palette stamp it went
// with. A frame hands over only the rows between the first and the last
// that differ from it, and a frame that does not differ at all is not
// handed over again: the screen shows it already. During play most frames
// are such (in the browser each one handed over costs a copy into the
// canvas and the page's redrawing).
uint8_t shownPixels[SCREEN_W * SCREEN_H];
bool shown = false;
unsigned shownStamp = 0;

bool ValidSlot(int slot) { return slot >= 0 && slot < BITMAP_MAX; }

SoftPicture *Slot(int slot) {
    return ValidSlot(slot) && bitmap[slot].pixels != nullptr ? &bitmap[slot] : nullptr;
}

// The palette a new screen starts with: SDL's own for an 8-bit screen,
// else red, green and blue in 3, 3 and 2 bits as SDL gives 8-bit screens.
void StartScreen() {
    knownScreen = g_screen;
    const SDL_Palette *pal = g_screen->format->palette;
    for (int i = 0; i < SOFT_PALETTE_SIZE; i++) {
        if (pal != nullptr && i < pal->ncolors) {
            screenPalette[i] = {pal->colors[i].r, pal->colors[i].g, pal->colors[i].b};
        } else {
            screenPalette[i] = {static_cast<uint8_t>((i >> 5) * 255 / 7),
                                static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7),
                                static_cast<uint8_t>((i & 3) * 255 / 3)};
        }
    }
    std::memset(framePixels, 0, sizeof framePixels);
    presented = false;
    shown = false;
    paletteStamp++;
}

bool ScreenReady() {
    if (g_screen == nullptr) return false;
    if (g_screen != knownScreen) StartScreen();
    return true;
}

// The screen index nearest to the picture's palette entry 0 becomes its key.
void KeyOnPaletteEntry0(SoftPicture *pic) {
    if (!ScreenReady()) return;
    const SoftColor &c = pic->palette[0];
    pic->key = static_cast<uint8_t>(SoftNearestColor(screenPalette, SOFT_PALETTE_SIZE, c.r, c.g, c.b));
    pic->keyed = true;
}

const uint8_t *MapFor(int slot) {
    if (slotMapStamp[slot] != paletteStamp) {
        slotMapped[slot] = SoftPaletteMap(bitmap[slot].palette, bitmap[slot].colors, screenPalette,
                                          SOFT_PALETTE_SIZE, slotMap[slot]);
        slotMapStamp[slot] = paletteStamp;
    }
    return slotMapped[slot] ? slotMap[slot] : nullptr;
}

uint8_t BlackIndex() {
    return static_cast<uint8_t>(SoftNearestColor(screenPalette, SOFT_PALETTE_SIZE, 0, 0, 0));
}

// Writes rows first to last - 1 of the frame into the locked screen:
// indices as they are on an 8-bit screen, else the colour each index
// stands for.
void CopyFrameToScreen(int first, int last) {
    const int w = std::min(g_screen->w, SCREEN_W);
    const int h = std::min({g_screen->h, SCREEN_H, last});
    const int bytes = g_screen->format->BytesPerPixel;
    Uint8 *rows = static_cast<Uint8 *>(g_screen->pixels);
    if (rows == nullptr) return;
    if (bytes == 1) {
        for (int y = first; y < h; y++)
            std::memcpy(rows + y * g_screen->pitch, framePixels + y * SCREEN_W, w);
        return;
    }
    if (presentStamp != paletteStamp) {
        for (int i = 0; i < SOFT_PALETTE_SIZE; i++) {
            screenColor[i] =
                SDL_MapRGB(g_screen->format, screenPalette[i].r, screenPalette[i].g, screenPalette[i].b);
        }
        presentStamp = paletteStamp;
    }
    for (int y = first; y < h; y++) {
        const uint8_t *in = framePixels + y * SCREEN_W;
        Uint8 *out = rows + y * g_screen->pitch;
        for (int x = 0; x < w; x++) {
            const Uint32 c = screenColor[in[x]];
            switch (bytes) {
                case 4:
                    std::memcpy(out + 4 * x, &c, 4);
                    break;
                case 2: {
                    const Uint16 c16 = static_cast<Uint16>(c);
                    std::memcpy(out + 2 * x, &c16, 2);
                    break;
                }
                default:  // 3 bytes, least significant first
                    out[3 * x] = static_cast<Uint8>(c);
                    out[3 * x + 1] = static_cast<Uint8>(c >> 8);
                    out[3 * x + 2] = static_cast<Uint8>(c >> 16);
                    break;
            }
        }
    }
}

bool RowShown(int y) {
    return std::memcmp(framePixels + y * SCREEN_W, shownPixels + y * SCREEN_W, SCREEN_W) == 0;
}

}  // namespace

int LoadBitmap(const char *path, int slot, int colorKey) {
    if (!ValidSlot(slot)) return -1;
    ReleaseBitmap(slot);
    if (SoftLoadBmp(path, &bitmap[slot]) != 0) return -1;
    paletteStamp++;
    if (colorKey) KeyOnPaletteEntry0(&bitmap[slot]);
    return 0;
}

void ReleaseBitmap(int slot) {
    if (!ValidSlot(slot)) return;
    SoftFreePicture(&bitmap[slot]);
}

void ReleaseAllBitmaps() {
    for (int slot = 0; slot < BITMAP_MAX; slot++) ReleaseBitmap(slot);
}

void CreateSurface(int slot, int w, int h) {
    if (!ValidSlot(slot)) return;
    ReleaseBitmap(slot);
    if (w <= 0 || h <= 0 || !ScreenReady()) return;
    SoftPicture &pic = bitmap[slot];
    pic.pixels = static_cast<uint8_t *>(std::calloc(static_cast<size_t>(w) * h, 1));
    if (pic.pixels == nullptr) return;
    pic.w = w;
    pic.h = h;
    std::memcpy(pic.palette, screenPalette, sizeof pic.palette);
    pic.colors = SOFT_PALETTE_SIZE;
    paletteStamp++;
}

void SetColorKey(int slot, int on) {
    SoftPicture *pic = Slot(slot);
    if (pic == nullptr) return;
    if (on) {
        KeyOnPaletteEntry0(pic);
    } else {
        pic->keyed = false;
    }
}

void SetGscreenPalette(int slot) {
    const SoftPicture *pic = Slot(slot);
    if (pic == nullptr || !ScreenReady()) return;
    std::memcpy(screenPalette, pic->palette, sizeof screenPalette);
    paletteStamp++;
    // An 8-bit screen takes its palette at once, as it would without us.
    if (g_screen->format->palette != nullptr) {
        SDL_Color colors[SOFT_PALETTE_SIZE];
        for (int i = 0; i < SOFT_PALETTE_SIZE; i++)
            colors[i] = {pic->palette[i].r, pic->palette[i].g, pic->palette[i].b, 0};
        SDL_SetPalette(g_screen, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, SOFT_PALETTE_SIZE);
    }
}

void SetPalette(int srcSlot, int dstSlot) {
    const SoftPicture *from = Slot(srcSlot);
    SoftPicture *to = Slot(dstSlot);
    if (from == nullptr || to == nullptr) return;
    // As SDL sets palettes: only the entries the target picture has.
    std::memmove(to->palette, from->palette, sizeof(SoftColor) * to->colors);
    paletteStamp++;
}

void Blt(int slot, int x, int y) {
    const SoftPicture *pic = Slot(slot);
    if (pic == nullptr) return;
    BltRect(slot, x, y, 0, 0, pic->w, pic->h);
}

void BltRect(int slot, int dx, int dy, int sx, int sy, int w, int h) {
    const SoftPicture *pic = Slot(slot);
    if (pic == nullptr || !ScreenReady()) return;
    // Positions and sizes travel in SDL 1.2's rectangle: signed 16-bit
    // positions, unsigned 16-bit sizes.
    SoftBlit(*pic, static_cast<int16_t>(sx), static_cast<int16_t>(sy), static_cast<uint16_t>(w),
             static_cast<uint16_t>(h), kFrame, static_cast<int16_t>(dx), static_cast<int16_t>(dy),
             MapFor(slot));
}

void ClearSecondary() {
    if (!ScreenReady()) return;
    SoftFill(kFrame, BlackIndex());
}

void BltGSreface(int zoom) {
    if (!ScreenReady() || zoom < 2) return;
    SoftZoomCorner(kFrame, zoom);
}

void PresentScreen() {
    if (!ScreenReady()) return;
    // The rows to hand over: all of them after a change of colours, on a
    // fresh screen, or where the screen's pixels change places between
    // frames (double buffering).
    int first = 0;
    int last = SCREEN_H;
    if (shown && shownStamp == paletteStamp && (g_screen->flags & SDL_DOUBLEBUF) == 0) {
        while (first < SCREEN_H && RowShown(first)) first++;
        if (first == SCREEN_H) {
            presented = true;  // the screen shows this frame already
            return;
        }
        while (RowShown(last - 1)) last--;
    }
    // The browser's screen copies its pixels to the canvas on unlock, so
    // lock and unlock even where SDL would not ask for it.
    if (SDL_LockSurface(g_screen) != 0) return;
    CopyFrameToScreen(first, last);
    SDL_UnlockSurface(g_screen);
    SDL_Flip(g_screen);
    std::memcpy(shownPixels + first * SCREEN_W, framePixels + first * SCREEN_W,
                static_cast<size_t>(last - first) * SCREEN_W);
    shown = true;
    shownStamp = paletteStamp;
    presented = true;
}

// The frame stays as presented until the next drawing call. An 8-bit
// screen is read itself, so that what was handed over to it is what counts.
bool GetPresentedFrame(PresentedFrame *frame) {
    static SDL_Color colors[SOFT_PALETTE_SIZE];
    if (g_screen == nullptr || g_screen != knownScreen || !presented) return false;
    const SDL_PixelFormat *format = g_screen->format;
    if (format->BytesPerPixel == 1 && format->palette != nullptr && g_screen->pixels != nullptr &&
        g_screen->w == SCREEN_W && g_screen->h == SCREEN_H) {
        frame->w = SCREEN_W;
        frame->h = SCREEN_H;
        frame->pitch = g_screen->pitch;
        frame->pixels = static_cast<const Uint8 *>(g_screen->pixels);
        frame->colors = format->palette->colors;
        frame->ncolors = format->palette->ncolors;
        return true;
    }
    for (int i = 0; i < SOFT_PALETTE_SIZE; i++)
        colors[i] = {screenPalette[i].r, screenPalette[i].g, screenPalette[i].b, 0};
    frame->w = SCREEN_W;
    frame->h = SCREEN_H;
    frame->pitch = SCREEN_W;
    frame->pixels = framePixels;
    frame->colors = colors;
    frame->ncolors = SOFT_PALETTE_SIZE;
    return true;
}

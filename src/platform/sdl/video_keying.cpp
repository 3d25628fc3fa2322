// video_keying.cpp - the colour key of the programs: a picture costs what it
// shows, not the size of its rectangle.
//
// SDL's keyed blit tests every pixel of the rectangle; on a 320 by 240
// picture that is most of a frame's own work. So:
// - a picture without a single pixel of its key value looks the same with
//   or without the key; it gets none, and SDL copies it row by row;
// - a picture with key pixels keeps SDL's key and gets a table of the runs
//   of pixels it shows, row by row; a blit copies just those runs. (This is
//   what SDL_RLEACCEL asks for, but SDL 1.2 on SDL 2, sdl12-compat, ignores
//   that flag.)
// A run copies the picture's palette indices as they are, so the tables are
// used only where SDL's blit would copy them unchanged too: an 8-bit picture
// whose palette is the screen's, entry for entry, on an 8-bit screen whose
// colours are all different (SDL matches colours to the nearest entry, the
// lowest on ties). Anything else goes to SDL's blit, key and all.
#include "platform/sdl/video_keying.h"

#include <cstring>

#include "platform/blit_clip.h"
#include "platform/function.h"

namespace {

// The run tables of all slots share one pool: per table, one word per row
// plus one giving where the row's runs begin (relative to the table), then
// the runs, each packed as x << 16 | length. A table that does not fit, even
// after the pool is compacted, is not made; its picture is drawn by SDL.
constexpr int kPoolWords = 1 << 14;
Uint32 g_pool[kPoolWords];
int g_poolTop = 0;  // words in use from the front, holes included

struct RunTable {
    SDL_Surface *picture;  // what the table describes; null: no table
    int first;             // its first word in g_pool
    int words;
};
RunTable g_tables[BITMAP_MAX];

bool ValidSlot(int slot) { return slot >= 0 && slot < BITMAP_MAX; }

// Moves the live tables to the front of the pool, in order.
void CompactPool() {
    int top = 0;
    for (;;) {
        int next = -1;
        for (int s = 0; s < BITMAP_MAX; s++) {
            const RunTable &t = g_tables[s];
            if (t.picture != nullptr && t.first >= top && (next < 0 || t.first < g_tables[next].first))
                next = s;
        }
        if (next < 0) break;
        RunTable &t = g_tables[next];
        std::memmove(&g_pool[top], &g_pool[t.first], sizeof(Uint32) * t.words);
        t.first = top;
        top += t.words;
    }
    g_poolTop = top;
}

// First word of `words` free ones, or -1.
int TakeWords(int words) {
    if (kPoolWords - g_poolTop < words) CompactPool();
    if (kPoolWords - g_poolTop < words) return -1;
    const int first = g_poolTop;
    g_poolTop += words;
    return first;
}

const Uint8 *Row(const SDL_Surface *s, int y) { return static_cast<const Uint8 *>(s->pixels) + y * s->pitch; }

// Counts the runs of shown pixels; false when no pixel has the key value.
bool CountRuns(const SDL_Surface *picture, Uint8 key, int *runs) {
    int count = 0, keyed = 0;
    for (int y = 0; y < picture->h; y++) {
        const Uint8 *row = Row(picture, y);
        bool inRun = false;
        for (int x = 0; x < picture->w; x++) {
            const bool shown = row[x] != key;
            if (shown && !inRun) count++;
            keyed += shown ? 0 : 1;
            inRun = shown;
        }
    }
    *runs = count;
    return keyed > 0;
}

void FillTable(const SDL_Surface *picture, Uint8 key, Uint32 *table) {
    Uint32 *run = table + picture->h + 1;
    for (int y = 0; y < picture->h; y++) {
        table[y] = static_cast<Uint32>(run - table);
        const Uint8 *row = Row(picture, y);
        for (int x = 0; x < picture->w;) {
            if (row[x] == key) {
                x++;
                continue;
            }
            int end = x;
            while (end < picture->w && row[end] != key) end++;
            *run++ = static_cast<Uint32>(x) << 16 | static_cast<Uint32>(end - x);
            x = end;
        }
    }
    table[picture->h] = static_cast<Uint32>(run - table);
}

// Whether every colour of the screen's palette differs from all others;
// remembered for the palette last asked about.
bool ScreenColoursDistinct(const SDL_Palette *screen) {
    static SDL_Color seen[256];
    static int seenCount = -1;
    static bool distinct = false;
    const int n = screen->ncolors;
    if (n == seenCount && std::memcmp(seen, screen->colors, sizeof(SDL_Color) * n) == 0) return distinct;
    distinct = true;
    for (int i = 1; i < n && distinct; i++) {
        const SDL_Color &c = screen->colors[i];
        for (int j = 0; j < i; j++) {
            const SDL_Color &d = screen->colors[j];
            if (c.r == d.r && c.g == d.g && c.b == d.b) {
                distinct = false;
                break;
            }
        }
    }
    seenCount = n <= 256 ? n : -1;
    if (seenCount > 0) std::memcpy(seen, screen->colors, sizeof(SDL_Color) * n);
    return distinct;
}

// SDL would copy the picture's indices unchanged onto the screen.
bool CopiedAsIs(const SDL_Surface *picture) {
    if (g_screen == nullptr || g_screen->format->BitsPerPixel != 8 || SDL_MUSTLOCK(g_screen)) return false;
    const SDL_Palette *mine = picture->format->palette;
    const SDL_Palette *screen = g_screen->format->palette;
    if (mine == nullptr || screen == nullptr || mine->ncolors > screen->ncolors) return false;
    return std::memcmp(mine->colors, screen->colors, sizeof(SDL_Color) * mine->ncolors) == 0 &&
           ScreenColoursDistinct(screen);
}

}  // namespace

void KeySlotPicture(int slot, SDL_Surface *picture, Uint32 key) {
    ForgetSlotPicture(slot);
    const bool tableable = ValidSlot(slot) && picture->format->BitsPerPixel == 8 && !SDL_MUSTLOCK(picture) &&
                           picture->w <= 0xFFFF && key <= 0xFF;
    if (tableable) {
        int runs = 0;
        if (!CountRuns(picture, static_cast<Uint8>(key), &runs)) {
            SDL_SetColorKey(picture, 0, 0);  // nothing to leave out
            return;
        }
        const int first = TakeWords(picture->h + 1 + runs);
        if (first >= 0) {
            FillTable(picture, static_cast<Uint8>(key), &g_pool[first]);
            g_tables[slot] = {picture, first, picture->h + 1 + runs};
        }
    }
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, key);
}

void UnkeySlotPicture(int slot, SDL_Surface *picture) {
    ForgetSlotPicture(slot);
    SDL_SetColorKey(picture, 0, 0);
}

void ForgetSlotPicture(int slot) {
    if (ValidSlot(slot)) g_tables[slot].picture = nullptr;
}

void DrawSlotPicture(int slot, SDL_Surface *picture, SDL_Rect *src, SDL_Rect *dst) {
    if (!ValidSlot(slot) || g_tables[slot].picture != picture || !CopiedAsIs(picture)) {
        SDL_BlitSurface(picture, src, g_screen, dst);
        return;
    }
    BlitSpan span = {src->x, src->y, dst->x, dst->y, src->w, src->h};
    const SDL_Rect &clip = g_screen->clip_rect;
    if (!ClipBlit(span, picture->w, picture->h, clip.x, clip.y, clip.w, clip.h)) return;
    const int sx = span.sx, sy = span.sy, dx = span.dx, dy = span.dy, w = span.w, h = span.h;

    const Uint32 *table = &g_pool[g_tables[slot].first];
    const int left = sx, right = sx + w;
    Uint8 *to = static_cast<Uint8 *>(g_screen->pixels) + dy * g_screen->pitch + dx;
    for (int y = sy; y < sy + h; y++, to += g_screen->pitch) {
        const Uint8 *from = Row(picture, y);
        const Uint32 *end = table + table[y + 1];
        for (const Uint32 *run = table + table[y]; run < end; run++) {
            int a = static_cast<int>(*run >> 16);
            if (a >= right) break;
            int b = a + static_cast<int>(*run & 0xFFFF);
            if (b <= left) continue;
            if (a < left) a = left;
            if (b > right) b = right;
            std::memcpy(to + (a - left), from + a, static_cast<size_t>(b - a));
        }
    }
}

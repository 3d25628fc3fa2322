// soft_draw.h - 8-bit pictures held in the game's own memory and the few
// operations the game draws with: reading a palettised BMP, finding the
// nearest palette colour, a keyed and clipped copy, and the whole-factor
// enlargement of the screen's corner.
//
// Every rule here is the one SDL 1.2 applies to 8-bit surfaces, so a frame
// drawn this way holds the same palette indices as one drawn through SDL:
// nearest colours by the smallest squared distance, the lowest index on a
// tie; colour keys compared with the picture's own pixel values; a copy
// between different palettes mapped entry by entry to the nearest colour;
// and clipping done as SDL_BlitSurface does it.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int SOFT_PALETTE_SIZE = 256;

struct SoftColor {
    uint8_t r, g, b;
};

// One picture: w by h palette indices, row after row, and its palette.
// All zero is the empty picture.
struct SoftPicture {
    int w, h;
    uint8_t *pixels;  // w * h bytes, owned (malloc)
    SoftColor palette[SOFT_PALETTE_SIZE];
    int colors;  // entries the file gave, 1 to 256
    bool keyed;  // pixels equal to key are left out of every copy
    uint8_t key;
};

// Reads a BMP held in memory into pic (which must be empty): 1, 4 or 8 bits
// per pixel, uncompressed, bottom-up or top-down. 0, or -1 for anything
// else, a short or damaged file, or a pixel outside the file's palette;
// pic is then left empty.
int SoftReadBmp(const uint8_t *data, size_t size, SoftPicture *pic);
// Reads the BMP file at path as SoftReadBmp does.
int SoftLoadBmp(const char *path, SoftPicture *pic);
// Frees the picture's pixels and empties it.
void SoftFreePicture(SoftPicture *pic);

// The index of the palette colour nearest to (r, g, b): the smallest sum of
// squared differences, the lowest index on a tie.
int SoftNearestColor(const SoftColor *palette, int count, int r, int g, int b);

// How pixels of a picture with palette `from` (fromCount entries) turn into
// indices of palette `to` (toCount entries): false when no mapping is
// needed (from is a prefix of to), else true with map[i] the entry of `to`
// nearest to from[i].
bool SoftPaletteMap(const SoftColor *from, int fromCount, const SoftColor *to, int toCount,
                    uint8_t map[SOFT_PALETTE_SIZE]);

// A destination for copies: w by h indices, `pitch` bytes from row to row.
struct SoftTarget {
    uint8_t *pixels;
    int w, h, pitch;
};

// Copies the w by h rectangle at (sx, sy) of src to (dx, dy) of dst, clipped
// to both, as SDL_BlitSurface clips. Keyed pixels of src are skipped; the
// others go through map when it is given.
void SoftBlit(const SoftPicture &src, int sx, int sy, int w, int h, const SoftTarget &dst, int dx, int dy,
              const uint8_t *map);

// Fills every pixel of dst with index.
void SoftFill(const SoftTarget &dst, uint8_t index);

// Replaces dst by its top-left corner enlarged zoom times in both directions,
// in place: pixel (x, y) takes the value of (x / zoom, y / zoom), as SDL_gfx's
// zoom without smoothing gives it for a whole factor. Factors below 2 change
// nothing.
void SoftZoomCorner(const SoftTarget &dst, int zoom);

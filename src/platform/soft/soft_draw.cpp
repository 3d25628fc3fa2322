// soft_draw.cpp - 8-bit pictures in our own memory (see soft_draw.h).
#include "platform/soft/soft_draw.h"

#include "platform/blit_clip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Larger files are refused rather than read whole into memory.
constexpr long kMaxBmpBytes = 64L * 1024 * 1024;
constexpr int kMaxSide = 16384;

uint32_t Le16(const uint8_t *p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

int SoftReadBmp(const uint8_t *data, size_t size, SoftPicture *pic) {
    *pic = SoftPicture{};
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return -1;
    const uint32_t pixelOffset = Le32(data + 10);
    const uint32_t headerSize = Le32(data + 14);
    // 64 bits whatever long is: a height of INT32_MIN must turn positive.
    int64_t width, height;
    uint32_t bits, compression = 0, colorsUsed = 0;
    size_t entryBytes;       // bytes per palette entry in the file
    if (headerSize == 12) {  // the old OS/2 header: 16-bit sizes, 3-byte colours
        width = Le16(data + 18);
        height = Le16(data + 20);
        bits = Le16(data + 24);
        entryBytes = 3;
    } else if (headerSize >= 40 && size >= 14 + 40) {
        width = static_cast<int32_t>(Le32(data + 18));
        height = static_cast<int32_t>(Le32(data + 22));
        bits = Le16(data + 28);
        compression = Le32(data + 30);
        colorsUsed = Le32(data + 46);
        entryBytes = 4;
    } else {
        return -1;
    }
    if (bits != 1 && bits != 4 && bits != 8) return -1;  // the game's pictures are palettised
    if (compression != 0) return -1;
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return -1;

    // A count of 0 means a full palette for the depth, and so does a count
    // past 256; the picture then keeps all 256 entries, those past the file's
    // white, as SDL's loader leaves them.
    const uint32_t depthColors = 1u << bits;
    const bool fullPalette = colorsUsed == 0;
    if (colorsUsed == 0 || colorsUsed > SOFT_PALETTE_SIZE) colorsUsed = depthColors;
    // Compared with what is left rather than summed: 14 + a header size near
    // 4 GB wraps to a small offset where size_t has 32 bits.
    if (headerSize > size - 14) return -1;
    const size_t paletteAt = 14 + static_cast<size_t>(headerSize);
    if ((size - paletteAt) / entryBytes < colorsUsed) return -1;

    const size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if (pixelOffset > size || (size - pixelOffset) / rowBytes < static_cast<size_t>(height)) return -1;

    for (int i = 0; i < SOFT_PALETTE_SIZE; i++) pic->palette[i] = {255, 255, 255};
    for (uint32_t i = 0; i < colorsUsed; i++) {
        const uint8_t *e = data + paletteAt + i * entryBytes;
        pic->palette[i] = {e[2], e[1], e[0]};
    }
    pic->colors = fullPalette ? SOFT_PALETTE_SIZE : static_cast<int>(colorsUsed);

    const int w = static_cast<int>(width), h = static_cast<int>(height);  // both within kMaxSide
    pic->pixels = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h)));
    if (pic->pixels == nullptr) {
        *pic = SoftPicture{};
        return -1;
    }
    pic->w = w;
    pic->h = h;

    const uint32_t mask = depthColors - 1;
    for (long row = 0; row < h; row++) {
        const uint8_t *in = data + pixelOffset + static_cast<size_t>(row) * rowBytes;
        uint8_t *out =
            pic->pixels + static_cast<size_t>(topDown ? row : h - 1 - row) * static_cast<size_t>(w);
        for (long x = 0; x < w; x++) {
            const long bit = x * bits;
            const uint32_t v = (in[bit / 8] >> (8 - bits - bit % 8)) & mask;
            // A pixel naming a colour the palette lacks makes the file unreadable.
            if (v >= colorsUsed) {
                SoftFreePicture(pic);
                return -1;
            }
            out[x] = static_cast<uint8_t>(v);
        }
    }
    return 0;
}

int SoftLoadBmp(const char *path, SoftPicture *pic) {
    *pic = SoftPicture{};
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return -1;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    std::rewind(file);
    int result = -1;
    if (size > 0 && size <= kMaxBmpBytes) {
        uint8_t *data = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
        if (data != nullptr &&
            std::fread(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size)) {
            result = SoftReadBmp(data, static_cast<size_t>(size), pic);
        }
        std::free(data);
    }
    std::fclose(file);
    return result;
}

void SoftFreePicture(SoftPicture *pic) {
    std::free(pic->pixels);
    *pic = SoftPicture{};
}

int SoftNearestColor(const SoftColor *palette, int count, int r, int g, int b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; i++) {
        const long dr = palette[i].r - r, dg = palette[i].g - g, db = palette[i].b - b;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

bool SoftPaletteMap(const SoftColor *from, int fromCount, const SoftColor *to, int toCount,
                    uint8_t map[SOFT_PALETTE_SIZE]) {
    if (fromCount <= toCount && std::memcmp(from, to, sizeof(SoftColor) * fromCount) == 0) return false;
    // Entries past fromCount cannot occur in a picture's pixels; they map to 0.
    std::memset(map, 0, SOFT_PALETTE_SIZE);
    for (int i = 0; i < fromCount; i++) {
        map[i] = static_cast<uint8_t>(SoftNearestColor(to, toCount, from[i].r, from[i].g, from[i].b));
    }
    return true;
}

void SoftBlit(const SoftPicture &src, int sx, int sy, int w, int h, const SoftTarget &dst, int dx, int dy,
              const uint8_t *map) {
    if (src.pixels == nullptr || dst.pixels == nullptr) return;
    BlitSpan b = {sx, sy, dx, dy, w, h};
    if (!ClipBlit(b, src.w, src.h, 0, 0, dst.w, dst.h)) return;
    sx = b.sx, sy = b.sy, dx = b.dx, dy = b.dy, w = b.w, h = b.h;

    for (int row = 0; row < h; row++) {
        const uint8_t *in = src.pixels + static_cast<size_t>(sy + row) * src.w + sx;
        uint8_t *out = dst.pixels + static_cast<size_t>(dy + row) * dst.pitch + dx;
        if (!src.keyed && map == nullptr) {
            std::memcpy(out, in, static_cast<size_t>(w));
            continue;
        }
        for (int x = 0; x < w; x++) {
            const uint8_t v = in[x];
            if (src.keyed && v == src.key) continue;
            out[x] = map != nullptr ? map[v] : v;
        }
    }
}

void SoftFill(const SoftTarget &dst, uint8_t index) {
    for (int row = 0; row < dst.h; row++) {
        std::memset(dst.pixels + static_cast<size_t>(row) * dst.pitch, index, static_cast<size_t>(dst.w));
    }
}

void SoftZoomCorner(const SoftTarget &dst, int zoom) {
    if (zoom < 2 || dst.pixels == nullptr) return;
    // Pixel (x, y) reads (x / zoom, y / zoom), which never lies after it in
    // row order; going backwards from the last pixel therefore reads every
    // source pixel before it is overwritten.
    for (int y = dst.h - 1; y >= 0; y--) {
        const uint8_t *in = dst.pixels + static_cast<size_t>(y / zoom) * dst.pitch;
        uint8_t *out = dst.pixels + static_cast<size_t>(y) * dst.pitch;
        for (int x = dst.w - 1; x >= 0; x--) out[x] = in[x / zoom];
    }
}

/*
 * Lays out a whole BMP in memory, headers, palette and then pixel rows, and saves it with
 * writeBytes.
 */
#include "bmp.h"

#include <cstdio>
#include <vector>

#include "bytes.h"
#include "palette.h"

bool writeBmp(const std::string &path, const Image &img) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 8.
    const uint32_t stride = (static_cast<uint32_t>(img.w) + 3u) & ~3u;
    const uint32_t pixelBytes = stride * static_cast<uint32_t>(img.h);
    // File header, info header and four bytes per palette entry make 1078; pal::colours() has to
    // yield exactly 256 entries for this to hold.
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> out;
    out.reserve(offset + pixelBytes);
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + pixelBytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);  // BITMAPINFOHEADER
    put32(out, static_cast<uint32_t>(img.w));
    put32(out, static_cast<uint32_t>(img.h));  // positive: bottom-up rows
    put16(out, 1);
    put16(out, 8);
    put32(out, 0);  // no compression
    put32(out, pixelBytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 256);
    put32(out, 256);
    // Palette entries are stored blue first.
    for (const pal::Rgb &c : pal::colours()) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = img.h - 1; y >= 0; --y) {
        for (int x = 0; x < img.w; ++x) out.push_back(img.at(x, y));
        for (uint32_t pad = static_cast<uint32_t>(img.w); pad < stride; ++pad) out.push_back(0);
    }
    return writeBytes(path, out);
}

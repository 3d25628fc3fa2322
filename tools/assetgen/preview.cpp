/*
 * Composes sample screens from the generated pictures and encodes indexed images as PNG without an
 * image library. writePreviews builds the sprite sheet and digit font once, lays them out on
 * 320x240 Screens and hands each to writePng. There the pixels become rows of palette indices,
 * then a zlib stream, stored or packed by deflateFixed, then chunks each closed by a CRC.
 */
#include "preview.h"

#include "bytes.h"

#include <cstdio>
#include <vector>

#include "palette.h"
#include "pictures.h"

namespace {

// The table is filled on the first call. The inversions on entry and exit cancel between calls, so
// passing an earlier result as crc continues it over more data.
uint32_t crc32(const uint8_t *data, size_t n, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// The length counts the data alone, but the CRC covers type and data, so those two are joined in
// body first.
void chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    putBe32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBe32(out, crc32(body.data(), body.size()));
}

// Deflate, for pictures of flat colours: one block of the fixed codes, each
// stretch of bytes the longest copy of what came before (the byte before, the
// row above, or an earlier place of the same three bytes), or else a byte
// itself. The same picture always packs to the same bytes.
struct Bits {
    std::vector<uint8_t> &out;
    uint32_t acc = 0;
    int n = 0;
    void put(uint32_t v, int bits) {
        // Bytes fill from the low bit up. v must have no bits set at or above `bits`, or they
        // would spoil the next value. Fewer than 8 bits stay pending between calls.
        acc |= v << n;
        n += bits;
        for (; n >= 8; n -= 8, acc >>= 8) out.push_back(static_cast<uint8_t>(acc));
    }
    // Huffman codes go most significant bit first.
    void code(uint32_t c, int len) {
        // Reversed because put sends the low bit first: the 7-bit code 0000001 goes in as 1000000.
        uint32_t r = 0;
        for (int i = 0; i < len; ++i) r |= ((c >> i) & 1u) << (len - 1 - i);
        put(r, len);
    }
    void flush() {
        if (n > 0) out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
    }
};

void fixedSymbol(Bits &b, int v) {
    if (v < 144)
        b.code(0x30 + v, 8);
    else if (v < 256)
        b.code(0x190 + v - 144, 9);
    else if (v < 280)
        b.code(v - 256, 7);
    else
        b.code(0xC0 + v - 280, 8);
}

void deflateFixed(std::vector<uint8_t> &z, const std::vector<uint8_t> &raw, size_t row) {
    static const int kLenBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                   31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int kLenExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int kDistBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    Bits b{z};
    b.put(1, 1);  // the last block
    b.put(1, 2);  // of the fixed codes
    // Earlier places of each three bytes, the latest first (a chain per key).
    std::vector<long> head(1 << 16, -1), prev(raw.size(), -1);
    // Cut to 16 bits, so different triples can share a key; that can waste tries but not spoil a
    // copy, because tryAt compares the bytes themselves. It reads two bytes past i, so callers
    // check the end first.
    auto key = [&](size_t i) { return ((raw[i] << 10) ^ (raw[i + 1] << 5) ^ raw[i + 2]) & 0xffff; };
    auto note = [&](size_t i) {
        if (i + 2 >= raw.size()) return;
        prev[i] = head[key(i)];
        head[key(i)] = static_cast<long>(i);
    };
    for (size_t i = 0; i < raw.size();) {
        size_t best = 0, dist = 0;
        // A copy may overlap its own output: with d = 1 a run of one colour keeps matching the
        // byte before. Only a strictly longer match replaces the best, so on a tie the earlier
        // candidate stays.
        auto tryAt = [&](size_t d) {
            if (d == 0 || d > i || d > 32768) return;
            size_t len = 0;
            while (len < 258 && i + len < raw.size() && raw[i + len] == raw[i + len - d]) ++len;
            if (len > best) best = len, dist = d;
        };
        tryAt(1);
        tryAt(row);
        if (i + 2 < raw.size()) {
            // Bounds the search, as flat areas give very long chains.
            int tries = 64;
            for (long at = head[key(i)]; at >= 0 && tries-- > 0; at = prev[static_cast<size_t>(at)]) {
                tryAt(i - static_cast<size_t>(at));
            }
        }
        if (best < 3) {
            note(i);
            fixedSymbol(b, raw[i++]);
            continue;
        }
        if (best < 3) {
            fixedSymbol(b, raw[i++]);
            continue;
        }
        // Takes the largest base not above the length and sends the rest as extra bits: 20 gives l
        // = 12, symbol 269 and 20 - 19 = 1 in 2 bits.
        int l = 28;
        while (kLenBase[l] > static_cast<int>(best)) --l;
        fixedSymbol(b, 257 + l);
        b.put(static_cast<uint32_t>(best) - kLenBase[l], kLenExtra[l]);
        // Distances work alike: 321, one row up in a 320-wide picture, gives d = 16 and 321 - 257
        // = 64 in 7 bits.
        int d = 29;
        while (kDistBase[d] > static_cast<int>(dist)) --d;
        b.code(static_cast<uint32_t>(d), 5);
        b.put(static_cast<uint32_t>(dist) - kDistBase[d], kDistExtra[d]);
        // Places inside the copy are noted too, so later matches can start there.
        for (size_t k = 0; k < best; ++k) note(i + k);
        i += best;
    }
    fixedSymbol(b, 256);
    // Pads the last byte with zero bits, since the checksum that follows must start on a whole
    // byte.
    b.flush();
}

// The screen as the game would show it: a frame buffer and keyed blits.
struct Screen {
    Image px{320, 240, pal::kBlack};
    void blt(const Image &img, int x, int y) { blit(px, img, x, y); }
    void bltRect(const Image &img, int dx, int dy, const Rect &r) {
        blitRect(px, img, dx, dy, r.x, r.y, r.w, r.h);
    }
    // zero-padded digits from the 10x8 number strip, first digit at x
    void number(const Image &font, int value, int digits, int x, int y) {
        // p starts at the top digit's place, so 42 in two digits takes the cells at x 40 and 20 of
        // the strip. Digits beyond the given count are dropped from the front.
        int p = 1;
        for (int i = 1; i < digits; ++i) p *= 10;
        for (int i = 0; i < digits; ++i, p /= 10, x += 10)
            blitRect(px, font, x, y, (value / p) % 10 * 10, 0, 10, 8);
    }
};

Screen playFrame(const Image &sheetImg, const Image &font) {
    Screen s;
    // Later blits cover earlier ones, so the background has to go first.
    s.blt(makeBackground(), 0, 0);
    s.bltRect(sheetImg, screen::kCutterX, screen::kCutterY, sheet::kSwing);
    s.bltRect(sheetImg, screen::kCueX, screen::kCueY, sheet::kCueAlert);
    s.bltRect(sheetImg, screen::kLogX, screen::kLogY, sheet::kLog);
    s.number(font, 1000, 4, 150, 150);                          // a pop-up on its way up
    s.bltRect(sheetImg, 150 - 40, 164 - 20, sheet::kLeftHalf);  // pieces two frames after the blow
    s.bltRect(sheetImg, 150 + 40, 164 - 20, sheet::kRightHalf);
    s.bltRect(sheetImg, 0, 0, sheet::kScoreLabel);
    s.number(font, 12480, 9, 120, 10);
    s.bltRect(sheetImg, 0, 32, sheet::kTimeLabel);
    s.number(font, 42, 2, 150, 42);
    return s;
}

}  // namespace

bool writePng(const std::string &path, const Image &img, bool keyTransparent, bool packed) {
    // indexed colour: one byte per pixel, with the shared palette
    std::vector<uint8_t> raw;
    for (int y = 0; y < img.h; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < img.w; ++x) raw.push_back(img.at(x, y));
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    if (packed) deflateFixed(z, raw, static_cast<size_t>(img.w) + 1);
    // A stored block holds at most 65535 bytes, so a 320x240 picture, 77040 bytes with its filter
    // bytes, takes two, of 65535 and 11505. The pos == 0 test gives an empty picture its closing
    // block too.
    for (size_t pos = 0; !packed && (pos < raw.size() || pos == 0);) {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
        if (last) break;
    }
    // Adler-32 runs over the unpacked rows, not over z, and follows the last block high byte
    // first.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
    putBe32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    putBe32(ihdr, static_cast<uint32_t>(img.w));
    putBe32(ihdr, static_cast<uint32_t>(img.h));
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices
    chunk(out, "IHDR", ihdr);
    std::vector<uint8_t> plte;
    for (const pal::Rgb &c : pal::colours()) plte.insert(plte.end(), {c.r, c.g, c.b});
    chunk(out, "PLTE", plte);
    if (keyTransparent) chunk(out, "tRNS", {0});  // entry 0 clear, the rest opaque
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return writeBytes(path, out);
}

Image titleScreen() {
    Screen title;
    title.blt(makeTitle(), 0, 0);
    title.blt(makeUnderline(), screen::kUnderlineX[0], screen::kUnderlineY);
    return title.px;
}

bool writePreviews(const std::string &dir) {
    const Image sheetImg = makeSpriteSheet(), font = makeDigitFont();
    Screen play = playFrame(sheetImg, font);

    Screen results = playFrame(sheetImg, font);
    results.blt(makeResults(), 0, 0);
    results.number(font, 23450, 8, 130 + 6 * 10, 70);

    // The first failed write stops the rest.
    return writePng(dir + "/play.png", play.px) && writePng(dir + "/title.png", titleScreen()) &&
           writePng(dir + "/results.png", results.px);
}

/*
 * Composes three 320x240 screens from the generated pictures and writes them as indexed PNG files.
 * A Screen collects the layers back to front, starting from black, and its pixels then go to
 * writePng. That function wraps the rows in a zlib stream of stored blocks, and chunk frames each
 * part with its length and checksum. The pixel bytes are palette indices, so the colours come from
 * the shared table alone.
 */
#include "preview.h"

#include "bytes.h"

#include <cstdio>
#include <vector>

#include "palette.h"
#include "pictures.h"

namespace {

// The lookup table is filled on the first call. Inverting on entry and exit lets a result be
// passed back in as crc to continue over more data.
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

void chunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    putBe32(out, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so those two are joined first.
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    putBe32(out, crc32(body.data(), body.size()));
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
        // p starts at the highest place: 42 with two digits takes strip columns 40 and 20. Digits
        // above the requested count are dropped.
        int p = 1;
        for (int i = 1; i < digits; ++i) p *= 10;
        for (int i = 0; i < digits; ++i, p /= 10, x += 10)
            blitRect(px, font, x, y, (value / p) % 10 * 10, 0, 10, 8);
    }
};

Screen playFrame(const Image &sheetImg, const Image &font) {
    Screen s;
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

bool writePng(const std::string &path, const Image &img, bool keyTransparent) {
    // indexed colour: one byte per pixel, with the shared palette
    std::vector<uint8_t> raw;
    for (int y = 0; y < img.h; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < img.w; ++x) raw.push_back(img.at(x, y));
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block holds at most 65535 bytes, as its length field has 16 bits. A 320x240 picture
    // has 240 * 321 = 77040 raw bytes, giving blocks of 65535 and 11505. The pos == 0 test still
    // emits one final block when there are no rows.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The length goes low byte first, followed by its complement, unlike the big-endian PNG
        // fields.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
        if (last) break;
    }
    // Adler-32 of the raw bytes, filter bytes included but block headers not.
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
    // The palette has to come before tRNS and IDAT.
    chunk(out, "PLTE", plte);
    if (keyTransparent) chunk(out, "tRNS", {0});  // entry 0 clear, the rest opaque
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return writeBytes(path, out);
}

bool writePreviews(const std::string &dir) {
    const Image sheetImg = makeSpriteSheet(), font = makeDigitFont();
    Screen play = playFrame(sheetImg, font);

    Screen title;
    title.blt(makeTitle(), 0, 0);
    title.blt(makeUnderline(), screen::kUnderlineX[0], screen::kUnderlineY);

    // The results board is keyed around its edges, so the play frame has to be drawn first to show
    // there.
    Screen results = playFrame(sheetImg, font);
    results.blt(makeResults(), 0, 0);
    // Eight digits of 10 pixels from x = 190 end at 269, inside the board's dark slot.
    results.number(font, 23450, 8, 130 + 6 * 10, 70);

    // The first failed write stops the remaining ones.
    return writePng(dir + "/play.png", play.px) && writePng(dir + "/title.png", title.px) &&
           writePng(dir + "/results.png", results.px);
}

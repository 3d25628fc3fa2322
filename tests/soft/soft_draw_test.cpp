// soft_draw_test.cpp - the software drawing routines against SDL's own: the
// same BMP files read, the same nearest colours, the same keyed and clipped
// blits and the same enlargement, pixel for pixel, on SDL's 8-bit screen;
// and the backend's frames as a screen of colours receives them.
#include <SDL.h>
#include <SDL_rotozoom.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/blit_clip.h"
#include "platform/function.h"
#include "platform/soft/soft_draw.h"
#include "platform/video_backend.h"
#include "support/run_tree.h"

namespace {

// A BMP file in memory: bits per pixel 1, 4 or 8, `colors` palette entries
// (0 writes the count as 0, meaning a full palette), bottom-up unless
// topDown. pixel(x, y) gives the index of each pixel.
template <typename F>
std::vector<uint8_t> MakeBmp(int w, int h, int bits, int colors, bool topDown,
                             const std::vector<SoftColor> &pal, F pixel) {
    const int entries = colors == 0 ? 1 << bits : colors;
    const int rowBytes = ((w * bits + 31) / 32) * 4;
    const int offset = 14 + 40 + 4 * entries;
    std::vector<uint8_t> b(offset + rowBytes * h, 0);
    auto put16 = [&](int at, int v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](int at, long v) {
        for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<long>(b.size()));
    put32(10, offset);
    put32(14, 40);
    put32(18, w);
    put32(22, topDown ? -h : h);
    put16(26, 1);
    put16(28, bits);
    put32(46, colors);
    for (int i = 0; i < entries; i++) {
        const SoftColor c = pal[i % pal.size()];
        b[54 + 4 * i] = c.b;
        b[54 + 4 * i + 1] = c.g;
        b[54 + 4 * i + 2] = c.r;
    }
    for (int y = 0; y < h; y++) {
        uint8_t *row = &b[offset + rowBytes * (topDown ? y : h - 1 - y)];
        for (int x = 0; x < w; x++) {
            const int bit = x * bits;
            row[bit / 8] |= static_cast<uint8_t>(pixel(x, y) << (8 - bits - bit % 8));
        }
    }
    return b;
}

SDL_Surface *SdlLoad(const std::vector<uint8_t> &bmp) {
    return SDL_LoadBMP_RW(SDL_RWFromConstMem(bmp.data(), static_cast<int>(bmp.size())), 1);
}

// A palette with colours repeated and near ties: the cases where the
// lowest-index rule and the identity of equal palettes decide.
std::vector<SoftColor> ScreenColors() {
    std::vector<SoftColor> pal(256);
    for (int i = 0; i < 256; i++) {
        pal[i] = {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                  static_cast<uint8_t>((i * 11) & 0xF0)};
    }
    pal[7] = pal[3];  // a duplicate above its twin
    pal[200] = {0, 0, 0};
    pal[201] = {0, 0, 0};
    pal[90] = {10, 10, 10};
    pal[91] = {10, 10, 12};  // two entries at the same distance from (10, 10, 11)
    return pal;
}

class SoftDraw : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        screen_ = SDL_SetVideoMode(320, 240, 8, 0);
        ASSERT_NE(screen_, nullptr);
        pal_ = ScreenColors();
        SDL_Color colors[256];
        for (int i = 0; i < 256; i++) colors[i] = {pal_[i].r, pal_[i].g, pal_[i].b, 0};
        SDL_SetPalette(screen_, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 256);
        frame_.assign(320 * 240, 0);
    }
    void TearDown() override { SDL_Quit(); }

    // Fills both screens, SDL's and ours, with the same pattern.
    void FillBoth() {
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                const uint8_t v = static_cast<uint8_t>((x * 7 + y * 3) % 256);
                static_cast<Uint8 *>(screen_->pixels)[y * screen_->pitch + x] = v;
                frame_[y * 320 + x] = v;
            }
    }
    // The first pixel where the screens differ, or "" when they are equal.
    std::string Difference() const {
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                const int a = static_cast<Uint8 *>(screen_->pixels)[y * screen_->pitch + x];
                const int b = frame_[y * 320 + x];
                if (a != b) {
                    return "(" + std::to_string(x) + ", " + std::to_string(y) + "): SDL " +
                           std::to_string(a) + ", ours " + std::to_string(b);
                }
            }
        return "";
    }
    SoftTarget Frame() { return {frame_.data(), 320, 240, 320}; }

    SDL_Surface *screen_ = nullptr;
    std::vector<SoftColor> pal_;
    std::vector<uint8_t> frame_;
};

TEST_F(SoftDraw, NearestColourIsSdlsForKeysAndForBlack) {
    std::vector<SoftColor> probes = {{0, 0, 0}, {10, 10, 11},    {pal_[3]},
                                     {pal_[7]}, {255, 255, 255}, {1, 2, 3}};
    std::mt19937 rng(7);
    for (int i = 0; i < 300; i++) {
        probes.push_back(
            {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
    }
    for (const SoftColor &c : probes) {
        const int ours = SoftNearestColor(pal_.data(), 256, c.r, c.g, c.b);
        // Keys are looked up with alpha 0, black with 255: the rule is the same.
        EXPECT_EQ(ours, static_cast<int>(SDL_MapRGBA(screen_->format, c.r, c.g, c.b, 0)))
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(ours, static_cast<int>(SDL_MapRGBA(screen_->format, c.r, c.g, c.b, 255)));
    }
    EXPECT_EQ(SoftNearestColor(pal_.data(), 256, 10, 10, 11), 90);  // the lower of two equally near
    EXPECT_EQ(SoftNearestColor(pal_.data(), 256, 0, 0, 0), 200);
}

TEST_F(SoftDraw, ReadsEveryPictureOfTheRunTreeAsSdlDoes) {
    for (const RunTreePicture &picture : kRunTreePictures) {
        const char *name = picture.path;
        const std::string path = std::string(KOVRIN_ASSETS_DIR) + "/" + name;
        SoftPicture ours;
        ASSERT_EQ(SoftLoadBmp(path.c_str(), &ours), 0) << name;
        SDL_Surface *sdl = SDL_LoadBMP(path.c_str());
        ASSERT_NE(sdl, nullptr) << name;
        ASSERT_EQ(ours.w, sdl->w);
        ASSERT_EQ(ours.h, sdl->h);
        ASSERT_EQ(ours.colors, sdl->format->palette->ncolors) << name;
        for (int i = 0; i < ours.colors; i++) {
            const SDL_Color c = sdl->format->palette->colors[i];
            ASSERT_TRUE(ours.palette[i].r == c.r && ours.palette[i].g == c.g && ours.palette[i].b == c.b)
                << name;
        }
        for (int y = 0; y < ours.h; y++)
            ASSERT_EQ(0, std::memcmp(ours.pixels + y * ours.w,
                                     static_cast<Uint8 *>(sdl->pixels) + y * sdl->pitch, ours.w))
                << name << " row " << y;
        SDL_FreeSurface(sdl);
        SoftFreePicture(&ours);
    }
}

TEST_F(SoftDraw, ReadsTheLayoutsSdlReadsAndRefusesWhatItRefuses) {
    struct Case {
        const char *what;
        int w, h, bits, colors;
        bool topDown;
    } cases[] = {
        {"8 bits, odd width", 13, 5, 8, 256, false},
        {"8 bits, top-down", 7, 4, 8, 256, true},
        {"8 bits, 16 colours", 9, 3, 8, 16, false},
        {"4 bits", 11, 6, 4, 16, false},
        {"4 bits, count 0", 3, 2, 4, 0, true},
        {"4 bits, 100 colours", 5, 2, 4, 100, false},
        {"1 bit", 37, 3, 1, 2, false},
        {"1 bit, count 0", 9, 9, 1, 0, true},
    };
    for (const Case &c : cases) {
        const int entries = c.colors == 0 ? 1 << c.bits : c.colors;
        auto bmp = MakeBmp(c.w, c.h, c.bits, c.colors, c.topDown, pal_,
                           [&](int x, int y) { return (x * 5 + y * 3) % std::min(entries, 1 << c.bits); });
        SoftPicture ours;
        ASSERT_EQ(SoftReadBmp(bmp.data(), bmp.size(), &ours), 0) << c.what;
        SDL_Surface *sdl = SdlLoad(bmp);
        ASSERT_NE(sdl, nullptr) << c.what;
        ASSERT_EQ(sdl->format->BitsPerPixel, 8) << c.what;
        EXPECT_EQ(ours.colors, sdl->format->palette->ncolors) << c.what;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
                ASSERT_EQ(ours.pixels[y * c.w + x], static_cast<Uint8 *>(sdl->pixels)[y * sdl->pitch + x])
                    << c.what << " at " << x << "," << y;
        SDL_FreeSurface(sdl);
        SoftFreePicture(&ours);
    }

    // Damaged files: cut short in the pixels or the palette, a pixel naming
    // a colour past the palette (far past it, or the first index past it),
    // no BMP at all.
    auto good = MakeBmp(8, 8, 8, 16, false, pal_, [](int x, int) { return x; });
    auto outside = MakeBmp(8, 8, 8, 16, false, pal_, [](int x, int y) { return x == 3 && y == 5 ? 200 : x; });
    auto justPast =
        MakeBmp(8, 8, 8, 3, false, pal_, [](int x, int y) { return x == 7 && y == 7 ? 3 : x % 3; });
    std::vector<std::vector<uint8_t>> bad = {
        {good.begin(), good.end() - 1},
        {good.begin(), good.begin() + 60},
        outside,
        justPast,
        {'B', 'X', 0, 0},
    };
    for (const auto &b : bad) {
        SoftPicture ours;
        EXPECT_EQ(SoftReadBmp(b.data(), b.size(), &ours), -1);
        EXPECT_EQ(ours.pixels, nullptr);
        EXPECT_EQ(SdlLoad(b), nullptr);
    }
    // Header values at their limits, which only our reader meets: a header
    // size that wraps 14 + size where size_t has 32 bits, and a height whose
    // negation overflows where long has 32 bits.
    auto withWord = [](std::vector<uint8_t> b, int at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    for (const auto &b : {withWord(good, 14, 0xFFFFFFF2u), withWord(good, 14, 0xFFFFFFFFu),
                          withWord(good, 22, 0x80000000u)}) {
        SoftPicture ours;
        EXPECT_EQ(SoftReadBmp(b.data(), b.size(), &ours), -1);
        EXPECT_EQ(ours.pixels, nullptr);
    }
    SoftPicture none;
    EXPECT_EQ(SoftLoadBmp("no/such/picture.bmp", &none), -1);
}

// Positions and sizes near the int limits clip as the plain numbers say,
// never wrapping into a copy from far inside the picture. SDL's rectangles
// have 16 bits, so these are held to the arithmetic rather than to SDL.
TEST_F(SoftDraw, BlitsAtTheIntLimitsClipWithoutWrapping) {
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    struct Case {
        BlitSpan in;  // sx, sy, dx, dy, w, h
        bool drawn;
        BlitSpan out;
    };
    const Case cases[] = {
        {{0, 0, kMin, 0, kMax, 30}, false, {}},
        {{0, 0, 0, kMin, 40, kMax}, false, {}},
        {{0, 0, kMax - 5, 10, 40, 30}, false, {}},
        {{0, 0, 10, kMax - 5, 40, 30}, false, {}},
        {{kMin, 0, 100, 0, kMax, 30}, false, {}},
        {{0, kMin, 0, 100, 40, kMax}, false, {}},
        {{-kMax, 0, kMax, 0, kMax, 30}, false, {}},
        {{0, 0, 10, 10, kMin, 30}, false, {}},
        {{5, 0, 10, 0, kMax, kMax}, true, {5, 0, 10, 0, 35, 30}},
        {{0, 0, 300, 230, kMax, kMax}, true, {0, 0, 300, 230, 20, 10}},
        {{-10, -10, kMin + 20, -5, kMax, kMax}, false, {}},
        {{kMax, kMax, 0, 0, kMax, kMax}, false, {}},
    };
    SoftPicture pic = {};
    std::vector<uint8_t> pixels(40 * 30, 9);
    pic.pixels = pixels.data();
    pic.w = 40;
    pic.h = 30;
    for (const Case &c : cases) {
        const BlitSpan in = c.in;
        SCOPED_TRACE(testing::Message() << "from " << in.sx << "," << in.sy << " to " << in.dx << "," << in.dy
                                        << " size " << in.w << "x" << in.h);
        BlitSpan b = in;
        ASSERT_EQ(ClipBlit(b, 40, 30, 0, 0, 320, 240), c.drawn);
        if (c.drawn) {
            EXPECT_TRUE(b.sx == c.out.sx && b.sy == c.out.sy && b.dx == c.out.dx && b.dy == c.out.dy &&
                        b.w == c.out.w && b.h == c.out.h)
                << "got " << b.sx << "," << b.sy << " to " << b.dx << "," << b.dy << " size " << b.w << "x"
                << b.h;
        }
        std::fill(frame_.begin(), frame_.end(), 0);
        SoftBlit(pic, in.sx, in.sy, in.w, in.h, Frame(), in.dx, in.dy, nullptr);
        const long painted = std::count(frame_.begin(), frame_.end(), 9);
        EXPECT_EQ(painted, c.drawn ? static_cast<long>(c.out.w) * c.out.h : 0);
    }
}

// The blit of every test: a keyed or plain picture, with its own palette or
// the screen's, copied to rectangles around and across every edge; SDL's
// screen and ours must stay equal.
TEST_F(SoftDraw, KeyedClippedBlitsGiveSdlsPixels) {
    std::vector<SoftColor> other(256);
    for (int i = 0; i < 256; i++) other[i] = {static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 40};
    other[0] = pal_[7];  // entry 0 nearest to a screen colour with a twin below it
    const int w = 40, h = 30;
    auto pattern = [](int x, int y) { return (x * y + x) % 9 == 0 ? 0 : (x + 2 * y) % 256; };

    struct Rect {
        int dx, dy, sx, sy, w, h;
    };
    std::vector<Rect> rects = {
        {0, 0, 0, 0, w, h},      {-10, -7, 0, 0, w, h},      {300, 225, 0, 0, w, h},
        {-39, 100, 0, 0, w, h},  {319, 239, 0, 0, w, h},     {-40, -30, 0, 0, w, h},
        {320, 0, 0, 0, w, h},    {10, 10, -5, -6, w, h},     {10, 10, 30, 25, w, h},
        {10, 10, 5, 5, 0, 7},    {10, 10, 50, 0, 10, 10},    {100, 100, 0, 0, 65535, 65535},
        {-32768, 5, 0, 0, w, h}, {32767, 32767, 0, 0, w, h}, {280, -20, -10, -10, 100, 100},
    };
    std::mt19937 rng(11);
    for (int i = 0; i < 200; i++) {
        rects.push_back({static_cast<int>(rng() % 420) - 50, static_cast<int>(rng() % 340) - 50,
                         static_cast<int>(rng() % 60) - 10, static_cast<int>(rng() % 50) - 10,
                         static_cast<int>(rng() % 60), static_cast<int>(rng() % 50)});
    }

    for (bool ownPalette : {false, true}) {
        for (bool keyed : {false, true}) {
            auto bmp = MakeBmp(w, h, 8, 256, false, ownPalette ? other : pal_, pattern);
            SDL_Surface *sdl = SdlLoad(bmp);
            ASSERT_NE(sdl, nullptr);
            SoftPicture ours;
            ASSERT_EQ(SoftReadBmp(bmp.data(), bmp.size(), &ours), 0);
            uint8_t map[256];
            const bool mapped = SoftPaletteMap(ours.palette, ours.colors, pal_.data(), 256, map);
            EXPECT_EQ(mapped, ownPalette);
            if (keyed) {
                const SDL_Color c = sdl->format->palette->colors[0];
                SDL_SetColorKey(sdl, SDL_SRCCOLORKEY, SDL_MapRGBA(screen_->format, c.r, c.g, c.b, 0));
                ours.keyed = true;
                ours.key = static_cast<uint8_t>(SoftNearestColor(pal_.data(), 256, c.r, c.g, c.b));
            }
            FillBoth();
            for (const Rect &r : rects) {
                SDL_Rect src = {static_cast<Sint16>(r.sx), static_cast<Sint16>(r.sy),
                                static_cast<Uint16>(r.w), static_cast<Uint16>(r.h)};
                SDL_Rect dst = {static_cast<Sint16>(r.dx), static_cast<Sint16>(r.dy), 0, 0};
                SDL_BlitSurface(sdl, &src, screen_, &dst);
                SoftBlit(ours, static_cast<int16_t>(r.sx), static_cast<int16_t>(r.sy),
                         static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h), Frame(),
                         static_cast<int16_t>(r.dx), static_cast<int16_t>(r.dy), mapped ? map : nullptr);
                ASSERT_EQ(Difference(), "")
                    << "palette " << ownPalette << " keyed " << keyed << " blit to " << r.dx << "," << r.dy
                    << " from " << r.sx << "," << r.sy << " size " << r.w << "x" << r.h;
            }
            SDL_FreeSurface(sdl);
            SoftFreePicture(&ours);
        }
    }
}

TEST_F(SoftDraw, FillIsSdlsFill) {
    FillBoth();
    SDL_Rect all = {0, 0, 320, 240};
    SDL_FillRect(screen_, &all, SDL_MapRGBA(screen_->format, 0, 0, 0, 255));
    SoftFill(Frame(), static_cast<uint8_t>(SoftNearestColor(pal_.data(), 256, 0, 0, 0)));
    EXPECT_EQ(Difference(), "");
}

// The display zoom as the SDL build makes it: SDL_gfx enlarges the corner
// that stays visible and the copy is blitted over the screen.
TEST_F(SoftDraw, ZoomIsSdlGfxsForEveryFactor) {
    for (int zoom : {2, 3, 4, 5, 7, 9, 13, 100, 320}) {
        FillBoth();
        const int cw = (320 + zoom - 1) / zoom, ch = (240 + zoom - 1) / zoom;
        SDL_Surface *corner =
            SDL_CreateRGBSurfaceFrom(screen_->pixels, cw, ch, 8, screen_->pitch, 0, 0, 0, 0);
        ASSERT_NE(corner, nullptr);
        SDL_SetPalette(corner, SDL_LOGPAL | SDL_PHYSPAL, screen_->format->palette->colors, 0, 256);
        SDL_Surface *big = rotozoomSurface(corner, 0.0, zoom, 0);
        SDL_FreeSurface(corner);
        ASSERT_NE(big, nullptr);
        SDL_SetPalette(big, SDL_LOGPAL | SDL_PHYSPAL, screen_->format->palette->colors, 0, 256);
        SDL_SetColorKey(big, 0, 0);
        SDL_BlitSurface(big, nullptr, screen_, nullptr);
        SDL_FreeSurface(big);

        SoftZoomCorner(Frame(), zoom);
        EXPECT_EQ(Difference(), "") << "zoom " << zoom;
    }
    FillBoth();
    SoftZoomCorner(Frame(), 1);
    EXPECT_EQ(Difference(), "") << "a factor of 1 changes nothing";
}

// The backend hands the screen only the rows that changed since the last
// frame; a new palette changes every pixel of a screen of colours although
// no index changed, so the frame after it is handed over whole.
TEST_F(SoftDraw, APaletteChangeAloneReachesEveryPixelOfTheScreen) {
    std::vector<SoftColor> first(256), second(256);
    for (int i = 0; i < 256; i++) {
        first[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)};
        second[i] = {static_cast<uint8_t>(i * 5), static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i)};
    }
    auto index = [](int x, int y) { return (x + 3 * y) % 256; };
    const std::string paths[2] = {testing::TempDir() + "kovrin_palette_first.bmp",
                                  testing::TempDir() + "kovrin_palette_second.bmp"};
    const std::vector<SoftColor> *palettes[2] = {&first, &second};
    for (int i = 0; i < 2; i++) {
        const auto bmp = MakeBmp(320, 240, 8, 256, false, *palettes[i], index);
        FILE *f = std::fopen(paths[i].c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bmp.data(), 1, bmp.size(), f), bmp.size());
        std::fclose(f);
    }
    g_screen = SDL_SetVideoMode(320, 240, 32, 0);
    ASSERT_NE(g_screen, nullptr);
    ASSERT_EQ(g_screen->format->BytesPerPixel, 4);
    ASSERT_EQ(LoadBitmap(paths[0].c_str(), 0, 0), 0);
    ASSERT_EQ(LoadBitmap(paths[1].c_str(), 1, 0), 0);
    // The first frame in the first palette, then the same indices presented
    // again in each palette.
    SetGscreenPalette(0);
    ClearSecondary();
    Blt(0, 0, 0);
    for (int shown : {0, 0, 1, 0}) {
        SetGscreenPalette(shown);
        PresentScreen();
        const std::vector<SoftColor> &pal = *palettes[shown];
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 320; x++) {
                Uint32 pixel;
                std::memcpy(&pixel, static_cast<Uint8 *>(g_screen->pixels) + y * g_screen->pitch + 4 * x, 4);
                const SoftColor c = pal[index(x, y)];
                ASSERT_EQ(pixel, SDL_MapRGB(g_screen->format, c.r, c.g, c.b))
                    << "palette " << shown << " at " << x << "," << y;
            }
    }
    ReleaseAllBitmaps();
    g_screen = nullptr;
    for (const std::string &p : paths) std::remove(p.c_str());
}

}  // namespace

// video_test.cpp - bitmap slots, colour keys, clipped blits, number drawing
// and the enlarged display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/function.h"
#include "support/harness.h"

namespace {

// Palette whose entry i is (i, 255 - i, 128): every entry distinct, black
// nowhere exact, so the nearest-colour mapping is easy to predict.
SDL_Color TestColor(int i) { return {static_cast<Uint8>(i), static_cast<Uint8>(255 - i), 128, 0}; }

void SetTestPalette(SDL_Surface *s) {
    SDL_Color colors[256];
    for (int i = 0; i < 256; i++) colors[i] = TestColor(i);
    SDL_SetPalette(s, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 256);
}

// Writes an 8-bit BMP of w by h whose pixel (x, y) is pixel(x, y).
template <typename F>
void WriteBmp(const char *path, int w, int h, F pixel) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    SetTestPalette(s);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) static_cast<Uint8 *>(s->pixels)[y * s->pitch + x] = pixel(x, y);
    ASSERT_EQ(SDL_SaveBMP(s, path), 0);
    SDL_FreeSurface(s);
}

class Video : public ::testing::Test {
   protected:
    void SetUp() override {
        ScriptReset();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        g_screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, 8, 0);
        ASSERT_NE(g_screen, nullptr);
        SetTestPalette(g_screen);
        for (int i = 0; i < GAMEFLAG_MAX; i++) gameflag[i] = 0;
        // A strip of ten 10 by 8 digit cells, digit d painted in colour 10 + d.
        WriteBmp("digits.bmp", 100, 8, [](int x, int) { return static_cast<Uint8>(10 + x / 10); });
        LoadBitmap("digits.bmp", kDigits, 0);
    }
    void TearDown() override {
        ReleaseAllBitmaps();
        SDL_Quit();
        g_screen = nullptr;
    }
    // The digits drawn in a row of cells starting at x, read back by colour.
    std::string DigitsAt(int x, int y, int count) {
        std::string s;
        for (int i = 0; i < count; i++) {
            int p = ScreenPixel(x + 10 * i + 5, y + 4);
            s += (p >= 10 && p <= 19) ? static_cast<char>('0' + p - 10) : '.';
        }
        return s;
    }
    static constexpr int kDigits = 18;
    TempRunDir dir_;
};

TEST_F(Video, NumbersAreZeroPaddedAndShowTheirLastDigits) {
    struct Case {
        int value, digits, x;
        bool offset;  // BltNumericImage2
        int readX;
        const char *shown;
    } cases[] = {
        {7, 3, 0, false, 0, "007."},
        {1234, 2, 0, false, 0, "34."},
        {-5, 2, 0, false, 0, "05."},
        {0, 0, 0, false, 0, "."},
        {5, 2, 150, true, 150, "05."},
        {5, 4, 150, true, 170, "0005."},
        {5, 1, 150, true, 140, "5."},
        {123456789, 9, 50, true, 120, "123456789."},
        {-2147483647 - 1, 10, 0, false, 0, "2147483648"},
    };
    for (const Case &c : cases) {
        ClearSecondary();
        if (c.offset) {
            BltNumericImage2(c.value, c.digits, c.x, 100, kDigits, 0, 0, 10, 8);
        } else {
            BltNumericImage(c.value, c.digits, c.x, 100, kDigits, 0, 0, 10, 8);
        }
        int shown = static_cast<int>(std::string(c.shown).size());
        EXPECT_EQ(DigitsAt(c.readX, 100, shown), c.shown) << c.value << " in " << c.digits;
        if (c.readX >= 10) {
            EXPECT_EQ(DigitsAt(c.readX - 10, 100, 1), ".") << "nothing before the field";
        }
    }
}

TEST_F(Video, ColourKeyHidesPaletteEntryZeroOnlyWhenAsked) {
    // A 4 by 1 image: entry 0, 50, 0, 60.
    WriteBmp("keyed.bmp", 4, 1, [](int x, int) { return static_cast<Uint8>(x % 2 ? 50 + 10 * (x / 2) : 0); });
    for (int key : {1, 0}) {
        SDL_Rect all = {0, 0, SCREEN_W, SCREEN_H};
        SDL_FillRect(g_screen, &all, 200);
        ASSERT_EQ(LoadBitmap("keyed.bmp", 3, key), 0);
        Blt(3, 10, 10);
        std::vector<int> row;
        for (int x = 10; x < 14; x++) row.push_back(ScreenPixel(x, 10));
        if (key) {
            EXPECT_EQ(row, (std::vector<int>{200, 50, 200, 60}));
        } else {
            EXPECT_EQ(row, (std::vector<int>{0, 50, 0, 60}));
        }
    }
    SetColorKey(3, 1);
    SDL_Rect all = {0, 0, SCREEN_W, SCREEN_H};
    SDL_FillRect(g_screen, &all, 200);
    Blt(3, 0, 0);
    EXPECT_EQ(ScreenPixel(0, 0), 200);
    SetColorKey(3, 0);
    Blt(3, 0, 0);
    EXPECT_EQ(ScreenPixel(0, 0), 0);
}

TEST_F(Video, BlitsClipAtTheScreenEdges) {
    // 640 by 480 with pixel (x, y) = (x + y) % 200 + 1.
    WriteBmp("big.bmp", 640, 480, [](int x, int y) { return static_cast<Uint8>((x + y) % 200 + 1); });
    LoadBitmap("big.bmp", 4, 0);
    ClearSecondary();
    Blt(4, -160, -120);
    EXPECT_EQ(ScreenPixel(0, 0), (160 + 120) % 200 + 1);
    EXPECT_EQ(ScreenPixel(319, 239), (479 + 359) % 200 + 1);
    // A rectangle hanging off the bottom-right corner draws what fits.
    ClearSecondary();
    BltRect(kDigits, 315, 236, 30, 0, 10, 8);
    EXPECT_EQ(ScreenPixel(319, 239), 13);
    // Empty slots draw nothing.
    ClearSecondary();
    int black = ScreenPixel(0, 0);
    Blt(99, 0, 0);
    BltRect(99, 0, 0, 0, 0, 10, 10);
    EXPECT_EQ(ScreenPixel(0, 0), black);
}

TEST_F(Video, LoadingIntoAnOccupiedSlotReplacesItAndAMissingFileEmptiesIt) {
    ASSERT_NE(GetBitmapSurface(kDigits), nullptr);
    WriteBmp("small.bmp", 2, 2, [](int, int) { return static_cast<Uint8>(77); });
    EXPECT_EQ(LoadBitmap("small.bmp", kDigits, 0), 0);
    EXPECT_EQ(GetBitmapSurface(kDigits)->w, 2);
    EXPECT_EQ(LoadBitmap("no-such.bmp", kDigits, 0), -1);
    EXPECT_EQ(GetBitmapSurface(kDigits), nullptr);
    EXPECT_EQ(LoadBitmap("small.bmp", BITMAP_MAX, 0), -1) << "slot numbers past the table are refused";
}

TEST_F(Video, CreatedSurfacesTakeTheScreenFormatAndPalettesCopy) {
    CreateSurface(7, 16, 8);
    SDL_Surface *s = GetBitmapSurface(7);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 16);
    EXPECT_EQ(s->format->BitsPerPixel, 8);
    WriteBmp("pal.bmp", 1, 1, [](int, int) { return static_cast<Uint8>(0); });
    LoadBitmap("pal.bmp", 8, 0);
    GetBitmapSurface(8)->format->palette->colors[5] = {1, 2, 3, 0};
    SetPalette(8, 7);
    EXPECT_EQ(GetBitmapSurface(7)->format->palette->colors[5].b, 3);
    SetGscreenPalette(8);
    EXPECT_EQ(g_screen->format->palette->colors[5].g, 2);
    SetGscreenPalette(99);  // empty: nothing happens
    EXPECT_EQ(g_screen->format->palette->colors[5].g, 2);
}

TEST_F(Video, ClearingPaintsTheColourNearestToBlack) {
    SDL_Rect all = {0, 0, SCREEN_W, SCREEN_H};
    SDL_FillRect(g_screen, &all, 9);
    ClearSecondary();
    // Entry i is (i, 255 - i, 128): the nearest to black is the one with the
    // smallest i*i + (255-i)^2, at i = 127 or 128; the lower index wins ties.
    int expected = SDL_MapRGB(g_screen->format, 0, 0, 0);
    EXPECT_EQ(ScreenPixel(0, 0), expected);
    EXPECT_EQ(ScreenPixel(319, 239), expected);
}

// Paints a frame whose pixel (x, y) tells its own position, presents it with
// the given zoom and checks each screen pixel shows source (x / n, y / n).
TEST_F(Video, ZoomShowsTheTopLeftCornerEnlargedForAnyFactor) {
    auto paint = [] {
        Uint8 *p = static_cast<Uint8 *>(g_screen->pixels);
        for (int y = 0; y < SCREEN_H; y++)
            for (int x = 0; x < SCREEN_W; x++)
                p[y * g_screen->pitch + x] = static_cast<Uint8>((x * 7 + y * 13) % 251);
    };
    auto source = [](int x, int y) { return (x * 7 + y * 13) % 251; };
    for (int zoom : {-5, 0, 1, 2, 3, 7, 204, 205, 320, 100000, 2147483647}) {
        gameflag[GF_SCREEN_ZOOM] = zoom;
        paint();
        halt();
        int n = zoom > 1 ? zoom : 1;
        int wrong = 0;
        for (int y = 0; y < SCREEN_H; y += 7)
            for (int x = 0; x < SCREEN_W; x += 5)
                if (ScreenPixel(x, y) != source(x / n, y / n)) wrong++;
        EXPECT_EQ(wrong, 0) << "zoom " << zoom;
    }
}

}  // namespace

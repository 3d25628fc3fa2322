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

// The test palette with every entry moved `shift` places: entry i holds the
// colour of the test palette's entry i + shift.
void SetTestPalette(SDL_Surface *s, int shift = 0) {
    SDL_Color colors[256];
    for (int i = 0; i < 256; i++) colors[i] = TestColor((i + shift) & 255);
    SDL_SetPalette(s, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 256);
}

// Writes an 8-bit BMP of w by h whose pixel (x, y) is pixel(x, y), with the
// test palette moved `shift` places.
template <typename F>
void WriteBmp(const char *path, int w, int h, F pixel, int shift = 0) {
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 8, 0, 0, 0, 0);
    SetTestPalette(s, shift);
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

// A keyed picture: rows wholly shown, wholly transparent and mixed, runs of
// every length. Index 0 is the key (the test palette's entry 0 is exact on
// the screen); shown pixels are 20 to 69.
Uint8 Patterned(int x, int y) {
    if (y % 9 == 4) return 0;
    if (y % 9 == 7) return static_cast<Uint8>(20 + x % 50);
    return (x * 3 + y * 5) % 7 < 3 ? 0 : static_cast<Uint8>(20 + (x + y) % 50);
}

// What a blit of the rectangle (sx, sy, w, h) of a picture to (dx, dy) must
// leave at screen pixel (x, y): the picture's pixel that lands there, when
// it lies inside both the rectangle and the picture and is not keyed;
// otherwise `under`. w and h arrive as the blit's 16-bit sizes.
int Expected(int x, int y, int dx, int dy, int sx, int sy, int w, int h, int pw, int ph,
             Uint8 (*pic)(int, int), int under) {
    const int px = x - dx + sx, py = y - dy + sy;
    const int uw = static_cast<Uint16>(w), uh = static_cast<Uint16>(h);
    if (px < sx || py < sy || px >= sx + uw || py >= sy + uh) return under;
    if (px < 0 || py < 0 || px >= pw || py >= ph) return under;
    const Uint8 v = pic(px, py);
    return v == 0 ? under : v;
}

// Screen pixels that differ from the expectation of one blit over `under`.
int WrongPixels(int slot, int dx, int dy, int sx, int sy, int w, int h, int pw, int ph,
                Uint8 (*pic)(int, int)) {
    SDL_Rect all = {0, 0, SCREEN_W, SCREEN_H};
    SDL_FillRect(g_screen, &all, 200);
    BltRect(slot, dx, dy, sx, sy, w, h);
    int wrong = 0;
    for (int y = 0; y < SCREEN_H; y++) {
        for (int x = 0; x < SCREEN_W; x++) {
            if (ScreenPixel(x, y) != Expected(x, y, dx, dy, sx, sy, w, h, pw, ph, pic, 200)) wrong++;
        }
    }
    return wrong;
}

TEST_F(Video, KeyedPicturesShowTheirShownPixelsWhereverTheyAreClipped) {
    WriteBmp("keyed.bmp", 90, 60, Patterned);
    ASSERT_EQ(LoadBitmap("keyed.bmp", 4, 1), 0);
    ASSERT_TRUE(GetBitmapSurface(4)->flags & SDL_SRCCOLORKEY) << "a picture with key pixels keeps its key";
    struct Case {
        int dx, dy, sx, sy, w, h;
    } cases[] = {
        {10, 10, 0, 0, 90, 60},         {100, 50, 13, 7, 41, 33}, {-30, -20, 0, 0, 90, 60},
        {280, 200, 0, 0, 90, 60},       {-89, 100, 0, 0, 90, 60}, {319, 239, 0, 0, 90, 60},
        {320, 0, 0, 0, 90, 60},         {0, 240, 0, 0, 90, 60},   {-90, -60, 0, 0, 90, 60},
        {50, 50, -10, -5, 40, 30},      {50, 50, 70, 50, 40, 30}, {50, 50, 90, 0, 10, 10},
        {50, 50, 5, 5, 0, 20},          {50, 50, 5, 5, 20, 0},    {50, 50, 5, 5, -1, 20},
        {300, 230, -40, -40, 200, 200}, {-5, 100, 3, 2, 20, 20},  {150, -3, 60, 55, 30, 5},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WrongPixels(4, c.dx, c.dy, c.sx, c.sy, c.w, c.h, 90, 60, Patterned), 0)
            << "at (" << c.dx << ", " << c.dy << ") from (" << c.sx << ", " << c.sy << ") " << c.w << " x "
            << c.h;
    }
}

Uint8 Unkeyed(int x, int y) { return static_cast<Uint8>(1 + (x * 7 + y) % 200); }

TEST_F(Video, APictureWithoutKeyPixelsDrawsWholeWithOrWithoutItsKey) {
    WriteBmp("full.bmp", 64, 48, Unkeyed);
    for (int key : {1, 0}) {
        ASSERT_EQ(LoadBitmap("full.bmp", 5, key), 0);
        EXPECT_EQ(WrongPixels(5, -10, 200, 0, 0, 64, 48, 64, 48, Unkeyed), 0) << "key " << key;
    }
    SetColorKey(5, 1);
    EXPECT_EQ(WrongPixels(5, 30, 30, 8, 8, 40, 30, 64, 48, Unkeyed), 0);
}

// Entry i of a picture's palette holding the screen's colour i + 1 (the
// picture's palette moved one place) must show as screen index i + 1: the
// blit maps colours, it does not copy indices.
Uint8 ShiftedBy1(int x, int y) {
    const Uint8 v = Patterned(x, y);
    return v == 0 ? 0 : static_cast<Uint8>(v + 1);
}

TEST_F(Video, PicturesWhosePaletteIsNotTheScreensHaveTheirColoursMatched) {
    // Entry 0 of the moved palette is the screen's colour 1: pixels 1 are
    // the transparent ones.
    WriteBmp(
        "moved.bmp", 90, 60, [](int x, int y) { return Patterned(x, y) == 0 ? Uint8{1} : Patterned(x, y); },
        1);
    ASSERT_EQ(LoadBitmap("moved.bmp", 6, 1), 0);
    EXPECT_EQ(WrongPixels(6, 20, 30, 0, 0, 90, 60, 90, 60, ShiftedBy1), 0);
    EXPECT_EQ(WrongPixels(6, -40, 200, 10, 10, 80, 50, 90, 60, ShiftedBy1), 0);

    // A keyed picture drawn on the screen's palette, then the screen given
    // the moved palette: index v of the picture is now screen colour v - 1.
    WriteBmp("keyed.bmp", 90, 60, Patterned);
    ASSERT_EQ(LoadBitmap("keyed.bmp", 7, 1), 0);
    EXPECT_EQ(WrongPixels(7, 100, 100, 0, 0, 90, 60, 90, 60, Patterned), 0);
    SetGscreenPalette(6);
    EXPECT_EQ(WrongPixels(
                  7, 100, 100, 0, 0, 90, 60, 90, 60,
                  [](int x, int y) { return Patterned(x, y) == 0 ? Uint8{0} : Uint8(Patterned(x, y) - 1); }),
              0);
}

Uint8 Other(int x, int y) { return (x + 2 * y) % 5 == 0 ? 0 : static_cast<Uint8>(100 + (x * y) % 60); }

TEST_F(Video, ReplacedAndRekeyedPicturesDrawWhatTheSlotHoldsNow) {
    WriteBmp("keyed.bmp", 90, 60, Patterned);
    WriteBmp("other.bmp", 90, 60, Other);
    ASSERT_EQ(LoadBitmap("keyed.bmp", 8, 1), 0);
    EXPECT_EQ(WrongPixels(8, 10, 10, 0, 0, 90, 60, 90, 60, Patterned), 0);
    ASSERT_EQ(LoadBitmap("other.bmp", 8, 1), 0);
    EXPECT_EQ(WrongPixels(8, 10, 10, 0, 0, 90, 60, 90, 60, Other), 0);
    // Key off: the key pixels (one in five) are drawn too, in the key's own
    // index, where the keyed expectation leaves the background.
    SetColorKey(8, 0);
    EXPECT_EQ(WrongPixels(8, 10, 10, 0, 0, 90, 60, 90, 60, Other), 90 * 60 / 5);
    EXPECT_EQ(ScreenPixel(10, 10), 0);
    SetColorKey(8, 1);
    EXPECT_EQ(WrongPixels(8, 10, 10, 0, 0, 90, 60, 90, 60, Other), 0);
    // Given a palette whose entry 0 is a colour the picture never uses, the
    // key no longer hides anything: every pixel shows, its colour matched.
    WriteBmp(
        "far.bmp", 1, 1, [](int, int) { return Uint8{0}; }, 77);
    ASSERT_EQ(LoadBitmap("far.bmp", 9, 0), 0);
    SetPalette(9, 8);
    SetColorKey(8, 1);
    EXPECT_EQ(
        WrongPixels(8, 10, 10, 0, 0, 90, 60, 90, 60, [](int x, int y) { return Uint8(Other(x, y) + 77); }),
        0);
    ReleaseBitmap(8);
    EXPECT_EQ(WrongPixels(8, 10, 10, 0, 0, 90, 60, 90, 60, [](int, int) { return Uint8{0}; }), 0);
}

// Pictures of fine checks: every pixel a run of its own, so their run
// tables are large; loading, freeing and loading again many of them must
// leave every slot drawing its own picture.
Uint8 Checks(int x, int y) { return (x + y) % 2 == 0 ? 0 : static_cast<Uint8>(30 + (x / 2 + y) % 40); }
Uint8 ChecksB(int x, int y) { return (x + y) % 2 == 1 ? 0 : static_cast<Uint8>(80 + (x + y / 3) % 40); }

TEST_F(Video, ManyLargeKeyedPicturesLoadedAndFreedStillDrawTheirOwn) {
    WriteBmp("checks.bmp", 60, 40, Checks);
    WriteBmp("checksb.bmp", 60, 40, ChecksB);
    WriteBmp("huge.bmp", 320, 240, Checks);
    // Odd slots below 50 and even ones from 50 on hold the first pattern.
    auto first = [](int slot) { return (slot % 2 == 1) == (slot < 50); };
    auto pattern = [&](int slot) { return first(slot) ? Checks : ChecksB; };
    auto load = [&](int slot) { return LoadBitmap(first(slot) ? "checks.bmp" : "checksb.bmp", slot, 1); };
    for (int slot = 20; slot < 50; slot++) ASSERT_EQ(load(slot), 0);
    for (int slot = 20; slot < 50; slot += 3) ReleaseBitmap(slot);
    for (int slot = 50; slot < 65; slot++) ASSERT_EQ(load(slot), 0);
    ASSERT_EQ(LoadBitmap("huge.bmp", 65, 1), 0);
    for (int slot = 20; slot < 65; slot++) {
        if (slot < 50 && (slot - 20) % 3 == 0) continue;
        EXPECT_EQ(WrongPixels(slot, 7, 5, 3, 2, 50, 30, 60, 40, pattern(slot)), 0) << "slot " << slot;
    }
    EXPECT_EQ(WrongPixels(65, -1, 1, 0, 0, 320, 240, 320, 240, Checks), 0);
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
    for (int zoom : {-5, 0, 1, 2, 3, 7, 204, 205, 239, 240, 241, 319, 320, 100000, 2147483647}) {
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

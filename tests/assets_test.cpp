// assets_test.cpp - the run tree under assets/: that the generator makes it
// again exactly, and that every picture and sound is what the game expects.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/variant.h"
#include "support/run_tree.h"

namespace fs = std::filesystem;

namespace {

// Root of the committed run tree, fixed by the build. Pictures, sounds and music are named by
// paths relative to it, so the same relative path also finds the freshly generated copy under
// another root.
const std::string kAssets = KOVRIN_ASSETS_DIR;

// A block of pixels: x and y are its top-left corner, and the column x + w and the row y + h
// already lie outside.
struct Rect {
    int x, y, w, h;
};

std::string musicPath(int n) { return RunTreeMusicPath(n); }
std::string effectPath(const char *name) { return RunTreeEffectPath(name); }

// A file that cannot be opened gives an empty vector, just like an empty file, so callers check
// the size or the emptiness before they rely on the bytes.
std::vector<uint8_t> readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads four bytes, lowest first, with no bounds check; the caller makes sure that at + 3 lies
// inside b. The top byte is cast before its shift because a byte of 128 or more, promoted to int,
// would run into the sign bit. Bytes 44 AC 00 00 (hex) give 44100.
uint32_t le32(const std::vector<uint8_t> &b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// What an Ogg Vorbis file says about itself: channels and rate from the
// identification header, length from the last page's granule position.
struct OggInfo {
    // True only when the whole file was walked page by page up to its last byte. A failed parse
    // returns a fresh OggInfo, so no half-read values come with a false here.
    bool valid = false;
    int channels = 0;
    long rate = 0;
    int64_t samples = -1;
};

// Walks the Ogg pages without decoding sound. Each page is a 27-byte header, a table of segment
// sizes and the body those sizes add up to: two segments of 255 and 10 bytes make a page of 27 + 2
// + 265 = 294 bytes, and the next one must start right there. A wrong capture pattern or a page
// cut short ends the walk as invalid.
OggInfo readOgg(const fs::path &path) {
    const std::vector<uint8_t> b = readFile(path);
    OggInfo info;
    size_t pos = 0;
    bool first = true;
    // The bounds are tested as sums, since b.size() is unsigned and a subtraction would wrap
    // around for a file shorter than a page header.
    while (pos + 27 <= b.size()) {
        if (b[pos] != 'O' || b[pos + 1] != 'g' || b[pos + 2] != 'g' || b[pos + 3] != 'S') return OggInfo{};
        const size_t segments = b[pos + 26];
        if (pos + 27 + segments > b.size()) return OggInfo{};
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += b[pos + 27 + i];
        const size_t data = pos + 27 + segments;
        if (data + body > b.size()) return OggInfo{};
        // The identification header is the first packet, so only the first page is looked into.
        // The 16 bytes asked for reach exactly to the end of the rate, which takes bytes 12 to 15.
        if (first) {
            // packet type 1, "vorbis", version (4 bytes), channels, rate
            if (body < 16 || b[data] != 1 ||
                std::string(b.begin() + data + 1, b.begin() + data + 7) != "vorbis")
                return OggInfo{};
            info.channels = b[data + 11];
            info.rate = static_cast<long>(le32(b, data + 12));
            first = false;
        }
        // Overwritten on every page, so the value of the last page is what remains. The position
        // is 64 bits wide and is put together from two 32-bit halves, the low one first.
        info.samples = static_cast<int64_t>(le32(b, pos + 6)) | static_cast<int64_t>(le32(b, pos + 10)) << 32;
        pos = data + body;
    }
    // An empty file never clears first, and a tail shorter than a page header leaves pos before
    // the end; both count as invalid.
    info.valid = !first && pos == b.size();
    return info;
}

// Lets a unique_ptr own the surface, so it is freed also when an ASSERT leaves the test early.
struct SurfaceDeleter {
    void operator()(SDL_Surface *s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Holds null when the picture cannot be loaded; the tests assert on the pointer before they use
// it.
Surface loadPicture(const std::string &rel) { return Surface(SDL_LoadBMP((kAssets + "/" + rel).c_str())); }

// Gives the palette index, not a colour, and holds only for 8-bit surfaces. Rows are stepped by
// pitch because they may be padded beyond the width. There is no bounds check.
int pixel(const SDL_Surface *s, int x, int y) {
    return static_cast<const Uint8 *>(s->pixels)[y * s->pitch + x];
}

// Compares red, green and blue only; the fourth byte of SDL_Color plays no part.
bool sameColour(const SDL_Color &a, const SDL_Color &b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Weighted brightness in whole numbers. The weights add up to 1000, so the result stays within 0
// to 255: white gives 255, pure green 255 * 587 / 1000 = 149.
int luminance(const SDL_Color &c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

// Sprite-sheet regions: woodcutter ready and swinging, owl waiting and
// alert, log, its two halves, and the two labels.
const Rect kRegions[] = {{128, 0, 64, 96},  {192, 0, 64, 96}, {96, 96, 64, 64},
                         {160, 96, 64, 64}, {0, 32, 32, 32},  {0, 64, 32, 32},
                         {32, 64, 32, 32},  {0, 160, 96, 32}, {0, 192, 96, 32}};

bool insideAny(int x, int y) {
    return std::any_of(std::begin(kRegions), std::end(kRegions),
                       [&](const Rect &r) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; });
}

// The loudest sample of a sound as the mixer plays it (decoded and made
// stereo at 44100 Hz; the mixer loads music this way as well), with the
// mixer open.
int mixedPeak(const fs::path &file) {
    // Returns -1 when the file does not load, which keeps a failure apart from the 0 of a silent
    // sound. Left and right samples alternate in the buffer and are taken alike, so the peak is
    // that of the louder channel.
    Mix_Chunk *chunk = Mix_LoadWAV(file.string().c_str());
    if (chunk == nullptr) return -1;
    int peak = 0;
    for (Uint32 i = 0; i + 1 < chunk->alen; i += 2) {
        Sint16 sample;  // in the machine's order, as the mixer was opened
        std::memcpy(&sample, chunk->abuf + i, sizeof sample);
        // Widened to int before abs, because the magnitude of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(int{sample}));
    }
    Mix_FreeChunk(chunk);
    return peak;
}

}  // namespace

// Runs the generator into a temporary folder and compares its output with the committed tree.
// Pictures and effects must match byte for byte; music is compared by format, length and peak,
// since encoder builds may differ in their bytes.
TEST(AssetsRegenerate, GeneratorReproducesTheCommittedRunTree) {
    if (kHandheld) GTEST_SKIP() << "same files";
#ifndef KOVRIN_ASSETGEN
    GTEST_SKIP() << "the asset generator is not part of this build";
#else
    std::string pattern = (fs::temp_directory_path() / "kovrin-assets-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern itself, so out can be taken from it
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path out = pattern;
    // Both paths are quoted so that a blank in either does not split it into two arguments.
    const std::string command = std::string("\"") + KOVRIN_ASSETGEN + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();

    std::vector<std::string> exact;
    for (const RunTreePicture &p : kRunTreePictures) exact.push_back(p.path);
    for (const char *e : kRunTreeEffects) exact.push_back(effectPath(e));
    for (const std::string &rel : exact) {
        SCOPED_TRACE(rel);
        const std::vector<uint8_t> committed = readFile(fs::path(kAssets) / rel);
        // Without this a file missing on both sides would pass, as two empty vectors are equal.
        ASSERT_FALSE(committed.empty());
        EXPECT_TRUE(readFile(out / rel) == committed);
    }
    for (int n = 1; n <= kRunTreeMusicPieces; ++n) {
        SCOPED_TRACE(musicPath(n));
        const OggInfo fresh = readOgg(out / musicPath(n)),
                      committed = readOgg(fs::path(kAssets) / musicPath(n));
        ASSERT_TRUE(fresh.valid);
        ASSERT_TRUE(committed.valid);
        EXPECT_EQ(fresh.channels, committed.channels);
        EXPECT_EQ(fresh.rate, committed.rate);
        EXPECT_LE(std::llabs(fresh.samples - committed.samples), 4);
        // The music's level: the peaks the mix test and the sums of what
        // plays together rest on. Another encoder's build may round a little
        // otherwise, never by a fiftieth.
        const int freshPeak = mixedPeak(out / musicPath(n)),
                  committedPeak = mixedPeak(fs::path(kAssets) / musicPath(n));
        ASSERT_GT(committedPeak, 0) << Mix_GetError();
        // Two percent without a division: a committed peak of 20000 allows a difference of 400, as
        // 400 * 50 = 20000. A fresh piece that failed to decode comes in as -1 and lands far
        // outside.
        EXPECT_LE(std::abs(freshPeak - committedPeak) * 50, committedPeak)
            << "decoded peak " << freshPeak << ", the committed piece's " << committedPeak;
    }
    // The stage writes its settings and resume files under save/ and, its stage number being 0,
    // its replay under replay/0/, so the generated tree has to contain both folders.
    EXPECT_TRUE(fs::is_regular_file(out / "save/.keep"));
    EXPECT_TRUE(fs::is_regular_file(out / "replay/0/.keep"));
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    fs::remove_all(out);
#endif
}

class AssetsPicture : public ::testing::TestWithParam<RunTreePicture> {};

// Colours are compared index by index, so the same 256 colours in another order fail too. The game
// sets one palette, from image/color.bmp, for its 8-bit screen, and every picture's indices have
// to mean the same colours there.
TEST_P(AssetsPicture, IsEightBitWithTheSharedPaletteAndItsSize) {
    const RunTreePicture c = GetParam();
    Surface palette = loadPicture("image/color.bmp"), img = loadPicture(c.path);
    ASSERT_TRUE(palette && img) << SDL_GetError();
    EXPECT_EQ(img->w, c.w);
    EXPECT_EQ(img->h, c.h);
    ASSERT_EQ(img->format->BitsPerPixel, 8);
    ASSERT_TRUE(img->format->palette && palette->format->palette);
    ASSERT_EQ(img->format->palette->ncolors, 256);
    ASSERT_EQ(palette->format->palette->ncolors, 256);
    const SDL_Color *mine = img->format->palette->colors, *shared = palette->format->palette->colors;
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(sameColour(mine[i], shared[i])) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(RunTree, AssetsPicture, ::testing::ValuesIn(kRunTreePictures));

// Index 0 is the key colour, which is why the loop starts at 1. Black must stand at exactly one of
// the other indices, so that a picture can show black without using the key.
TEST(AssetsPalette, KeyColourIsUniqueAndBlackStandsElsewhere) {
    Surface palette = loadPicture("image/color.bmp");
    ASSERT_TRUE(palette);
    const SDL_Color *c = palette->format->palette->colors;
    const SDL_Color black{0, 0, 0, 0};
    int blacks = 0;
    for (int i = 1; i < 256; ++i) {
        EXPECT_FALSE(sameColour(c[i], c[0])) << "entry " << i << " repeats the key colour";
        if (sameColour(c[i], black)) ++blacks;
    }
    EXPECT_FALSE(sameColour(c[0], black));
    EXPECT_EQ(blacks, 1);
}

class AssetsOpaquePicture : public ::testing::TestWithParam<const char *> {};

// These pictures must cover everything under them, so not one pixel may have index 0. The ASSERT
// stops at the first offender instead of reporting thousands.
TEST_P(AssetsOpaquePicture, NeverUsesTheKeyColour) {
    Surface img = loadPicture(GetParam());
    ASSERT_TRUE(img);
    for (int y = 0; y < img->h; ++y)
        for (int x = 0; x < img->w; ++x) ASSERT_NE(pixel(img.get(), x, y), 0) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(RunTree, AssetsOpaquePicture,
                         ::testing::Values("image/a_logo.bmp", "image/title/title1.bmp",
                                           "image/title/stageselect.bmp", "image/bak/bak.bmp",
                                           "image/title/scl.bmp"));

// The regions are the same rectangles act.cpp hands to BltRect, so moving a figure on the sheet
// means changing both places. Each needs a one-pixel border of key colour, and nothing may be
// drawn between the regions.
TEST(AssetsSpriteSheet, FiguresFillTheirRegionsInsideAKeyRing) {
    Surface sheet = loadPicture("image/player/ri0.bmp");
    ASSERT_TRUE(sheet);
    for (const Rect &r : kRegions) {
        SCOPED_TRACE(testing::Message() << "region " << r.x << "," << r.y);
        int inked = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const bool ring = x == r.x || y == r.y || x == r.x + r.w - 1 || y == r.y + r.h - 1;
                if (ring) {
                    EXPECT_EQ(pixel(sheet.get(), x, y), 0) << "ring at " << x << "," << y;
                }
                if (pixel(sheet.get(), x, y) != 0) ++inked;
            }
        // For a region of 32 by 32, which has 1024 pixels, at least 103 must be inked.
        EXPECT_GE(inked * 10, r.w * r.h) << "a figure should cover a tenth of its region";
    }
    for (int y = 0; y < sheet->h; ++y)
        for (int x = 0; x < sheet->w; ++x)
            if (!insideAny(x, y)) {
                ASSERT_EQ(pixel(sheet.get(), x, y), 0) << "stray pixel at " << x << "," << y;
            }
}

TEST(AssetsSpriteSheet, PosesAndHalvesDiffer) {
    Surface sheet = loadPicture("image/player/ri0.bmp");
    ASSERT_TRUE(sheet);
    // Compares two regions pixel by pixel at the same offsets, using only the size of a; both must
    // therefore be equally large.
    auto differs = [&](const Rect &a, const Rect &b) {
        int diff = 0;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x)
                diff += pixel(sheet.get(), a.x + x, a.y + y) != pixel(sheet.get(), b.x + x, b.y + y);
        // For a pose of 64 by 96, which has 6144 pixels, 308 differing ones are enough and 307 are
        // not.
        return diff * 20 >= a.w * a.h;  // at least 5% of the pixels
    };
    EXPECT_TRUE(differs(kRegions[0], kRegions[1])) << "ready and swinging";
    EXPECT_TRUE(differs(kRegions[2], kRegions[3])) << "owl waiting and alert";
    EXPECT_TRUE(differs(kRegions[5], kRegions[6])) << "left and right half";
}

// The ten digits lie side by side in cells of 10 by 8 pixels, the size act.cpp draws them with. A
// blank cell fails both brightness checks, because darkest then stays 255 and lightest 0.
TEST(AssetsDigitFont, GlyphsAreFilledDistinctAndRimmed) {
    Surface font = loadPicture("image/sys/fonts2.bmp");
    ASSERT_TRUE(font);
    ASSERT_GE(font->w, 100);
    ASSERT_GE(font->h, 8);
    const SDL_Color *colours = font->format->palette->colors;
    std::set<std::vector<int>> seen;
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(testing::Message() << "digit " << d);
        std::vector<int> cell;
        int darkest = 255, lightest = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 10 * d; x < 10 * d + 10; ++x) {
                const int p = pixel(font.get(), x, y);
                cell.push_back(p);
                // Key pixels have already gone into cell, so they count for the digit's shape but
                // not for its brightness.
                if (p == 0) continue;
                darkest = std::min(darkest, luminance(colours[p]));
                lightest = std::max(lightest, luminance(colours[p]));
            }
        EXPECT_LT(darkest, 60) << "a dark rim keeps the digit readable on light sky";
        EXPECT_GT(lightest, 180) << "a light face keeps it readable on dark ground";
        EXPECT_TRUE(seen.insert(cell).second) << "same picture as an earlier digit";
    }
}

// The stage draws this picture over the scene and the score on top of it. The slot checked is 80
// by 8 pixels, room for eight digits of 10 by 8, and one plain colour there keeps them readable.
TEST(AssetsResults, PanelFramesAnEmptyScoreSlotAndLeavesTheRestClear) {
    Surface results = loadPicture("image/player/clear.bmp");
    ASSERT_TRUE(results);
    // where the 8-digit score is drawn: the panel behind, one plain colour
    const int slot = pixel(results.get(), 190, 70);
    EXPECT_NE(slot, 0);
    for (int y = 70; y < 78; ++y)
        for (int x = 190; x < 270; ++x) ASSERT_EQ(pixel(results.get(), x, y), slot) << "at " << x << "," << y;
    // the play scene shows through below and beside the panel
    const std::pair<int, int> outside[] = {{0, 120}, {319, 120}, {0, 239}, {160, 239}, {319, 0}, {10, 10}};
    for (const auto &[x, y] : outside) EXPECT_EQ(pixel(results.get(), x, y), 0) << "at " << x << "," << y;
}

TEST(AssetsTitle, MenuLabelsAreCentredOverTheirUnderlines) {
    Surface title = loadPicture("image/title/title1.bmp"), bar = loadPicture("image/title/scl.bmp");
    ASSERT_TRUE(title && bar);
    const SDL_Color *c = title->format->palette->colors;
    const int underlineX[3] = {66, 145, 224};
    // labels are the brightest text of the menu band just above the bars
    auto bright = [&](int x, int y) { return luminance(c[pixel(title.get(), x, y)]) > 170; };
    int lastRight = -1;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        // The band is split halfway between the middles of neighbouring bars; 16 leads from a
        // bar's left edge to its middle. For the first two, (66 + 145) / 2 + 16 = 121, so entry 0
        // searches columns 0 to 120 and entry 1 starts at 121.
        const int from = i == 0 ? 0 : (underlineX[i - 1] + underlineX[i]) / 2 + 16;
        const int to = i == 2 ? 320 : (underlineX[i] + underlineX[i + 1]) / 2 + 16;
        // Starting values outside the picture: with no bright pixel found, left stays greater than
        // right and the check after the loops fails.
        int left = 320, right = -1;
        for (int y = 176; y < 188; ++y)
            for (int x = from; x < to; ++x)
                if (bright(x, y)) left = std::min(left, x), right = std::max(right, x);
        ASSERT_LE(left, right) << "no label";
        // Columns 70 to 95, say, have their middle at 82.5, half a pixel from the bar's middle at
        // 66 + 16 = 82.
        EXPECT_NEAR((left + right) / 2.0, underlineX[i] + 16, 2.0);
        // Asks for at least four columns between labels: after one that ends at 95, the next may
        // start at 100 at the earliest.
        EXPECT_GT(left, lastRight + 4) << "labels must not touch";
        lastRight = right;
    }
}

// Opens the mixer anew for each test at 44100 Hz, 16-bit stereo, the form mixedPeak reads its
// samples in. A fatal failure in SetUp keeps the test body from running.
class AssetsSound : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
};

// Reads the header at fixed offsets, so the effects must keep the plain 44-byte layout, with the
// format chunk first and the data chunk right after it.
TEST_F(AssetsSound, EveryEffectIsAShortSixteenBitWavThatLoads) {
    for (const char *e : kRunTreeEffects) {
        SCOPED_TRACE(e);
        const std::vector<uint8_t> wav = readFile(fs::path(kAssets) / effectPath(e));
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        EXPECT_EQ(wav[20] | wav[21] << 8, 1) << "PCM";
        EXPECT_EQ(le32(wav, 24), 44100u);
        EXPECT_EQ(wav[34] | wav[35] << 8, 16) << "bits per sample";
        // Data bytes divided by two bytes per sample, the channels and the rate: 44100 bytes of
        // mono sound last half a second.
        const double seconds = le32(wav, 40) / (2.0 * (wav[22] | wav[23] << 8) * 44100.0);
        EXPECT_GT(seconds, 0.03);
        EXPECT_LT(seconds, 2.0);
        Mix_Chunk *chunk = Mix_LoadWAV((kAssets + "/" + effectPath(e)).c_str());
        EXPECT_NE(chunk, nullptr) << Mix_GetError();
        if (chunk) Mix_FreeChunk(chunk);
    }
}

TEST_F(AssetsSound, EveryPieceIsStereoOggVorbisThatLoads) {
    for (int n = 1; n <= kRunTreeMusicPieces; ++n) {
        SCOPED_TRACE(musicPath(n));
        const OggInfo info = readOgg(fs::path(kAssets) / musicPath(n));
        ASSERT_TRUE(info.valid);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.rate, 44100);
        // The position in an Ogg Vorbis stream counts samples per channel, so the length is not
        // divided by the channel count.
        const double seconds = static_cast<double>(info.samples) / 44100.0;
        // the title-and-play piece loops under a whole minute of play
        EXPECT_GE(seconds, n == 2 ? 20.0 : 5.0);
        EXPECT_LE(seconds, n == 2 ? 60.0 : 15.0);
        Mix_Music *music = Mix_LoadMUS((kAssets + "/" + musicPath(n)).c_str());
        EXPECT_NE(music, nullptr) << Mix_GetError();
        if (music) Mix_FreeMusic(music);
    }
}

// The mixer adds up what plays at once and, at the default volume, turns
// none of it down. Whatever their alignment, the sounds a play can have
// together must not reach full scale, so neither may their peaks together.
TEST_F(AssetsSound, SoundsThatCanPlayTogetherStayBelowFullScale) {
    const std::string music = musicPath(2);  // the title and play theme
    const std::string cue = effectPath("oo"), perfect = effectPath("kan"), hit = effectPath("hit1"),
                      end = effectPath("pelk"), select = effectPath("select");
    // One push sounds either the perfect hit or the plain one, so the two never share a group. The
    // end sound joins a hit because the stage checks the time after the keys in the same frame. A
    // new sound in the game needs its groups added here.
    const struct {
        const char *when;
        std::vector<std::string> sounds;
    } together[] = {
        {"the title's cursor moving", {music, select}},
        {"a perfect chop on the cue", {music, cue, perfect}},
        {"a chop on the cue", {music, cue, hit}},
        // The music stops in the frame the end sounds.
        {"a perfect chop as the play ends", {cue, perfect, end}},
        {"a chop as the play ends", {cue, hit, end}},
    };
    for (const auto &t : together) {
        int sum = 0;
        std::string peaks;
        for (const std::string &sound : t.sounds) {
            const int peak = mixedPeak(fs::path(kAssets) / sound);
            // A sound that fails to load must stop the test, for its -1 would otherwise lower the
            // sum.
            ASSERT_GE(peak, 0) << sound << ": " << Mix_GetError();
            sum += peak;
            peaks += " " + sound + " " + std::to_string(peak);
        }
        EXPECT_LT(sum, 32767) << t.when << ":" << peaks;
    }
}

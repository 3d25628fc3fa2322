// Every picture of the run tree, drawn from scratch.
#pragma once

#include "image.h"
#include "palette.h"

struct Rect {
    int x, y, w, h;
};

// Where things sit on the sprite sheet and on the play screen.
namespace sheet {
constexpr Rect kReady{128, 0, 64, 96};
constexpr Rect kSwing{192, 0, 64, 96};
constexpr Rect kCueWaiting{96, 96, 64, 64};
constexpr Rect kCueAlert{160, 96, 64, 64};
constexpr Rect kLog{0, 32, 32, 32};
constexpr Rect kLeftHalf{0, 64, 32, 32};
constexpr Rect kRightHalf{32, 64, 32, 32};
constexpr Rect kScoreLabel{0, 160, 96, 32};
constexpr Rect kTimeLabel{0, 192, 96, 32};
constexpr Rect kAll[] = {kReady,    kSwing,     kCueWaiting, kCueAlert, kLog,
                         kLeftHalf, kRightHalf, kScoreLabel, kTimeLabel};
constexpr int kWidth = 256, kHeight = 224;
}  // namespace sheet

namespace screen {
constexpr int kCutterX = 150, kCutterY = 100;
constexpr int kCueX = 80, kCueY = 132;
constexpr int kLogX = 150, kLogY = 164;
// The chopping block: the log stands on the middle of its top face.
constexpr int kBlockCentreX = kLogX + 16, kBlockTopY = kLogY + 32;
// Menu underlines of the title.
constexpr int kUnderlineY = 188;
constexpr int kUnderlineX[3] = {66, 145, 224};
}  // namespace screen

Image makeSpriteSheet();
Image makeDigitFont();
Image makeUnderline();
Image makePaletteChart();
Image makeBackground();
Image makeTitle();
Image makeLogo();
Image makeStageSelect();
Image makeResults();

// Figures, also used on the title.
Image drawWoodcutter(bool swinging);
Image drawOwl(bool alert);
Image drawLog();

// The game's emblem, two crossed axes behind a log end, centred at (cx, cy);
// k = 1 is its size on the logo (about 150 pixels across), and the shadow
// falls to the lower right.
void drawEmblem(Image &img, double cx, double cy, double k, bool shadow);
// The application icon: the emblem on a transparent square of size by size.
Image makeIcon(int size);

// Shading helpers shared by the pictures.
// A round body lit from the upper left: `level` in the middle, +-`range` at the rims.
Paint ballShade(pal::Ramp ramp, double cx, double cy, double rx, double ry, double level, double range);
// A vertical gradient from level l0 at y0 to l1 at y1 (dithered).
Paint vGradient(pal::Ramp ramp, double y0, double l0, double y1, double l1);
// A horizontal gradient from level l0 at x0 to l1 at x1 (dithered).
Paint hGradient(pal::Ramp ramp, double x0, double l0, double x1, double l1);

// An axe from its handle's butt (bx, by) to the head at (ex, ey), the blade
// pointing along (sideX, sideY); scale 1 is sprite size.
void drawAxe(Image &img, double bx, double by, double ex, double ey, double sideX, double sideY,
             double scale);
// The growth rings of a cut log end in the given ellipse.
Paint endRings(double cx, double cy, double rx, double ry);
// An upright barked cylinder: left/right edges, top of the sides, centre of
// the bottom rim and its vertical radius.
void drawBarrel(Image &img, double left, double right, double top, double bottom, double ry, uint32_t seed);

// The full-screen pictures: the play background, the title, the logo, the
// stage-select screen and the results board.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pictures.h"
#include "pixelfont.h"

using pal::shade;

namespace {

constexpr int kW = 320, kH = 240;
// Holds 0 to 15 once each, so a mix in steps of 1/16 comes out exact over each 4x4 tile.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// A vertical gradient through a list of (y, colour) stops, dithered between
// neighbouring stops; the stops may come from different ramps.
Paint gradientStops(std::vector<std::pair<double, uint8_t>> stops) {
    // The paint owns its stops, so it may outlive the caller's list. The list needs at least one
    // stop, and the y values must ascend.
    return [stops = std::move(stops)](int x, int y) {
        double fy = y + 0.5;
        if (fy <= stops.front().first) return stops.front().second;
        for (size_t i = 1; i < stops.size(); ++i) {
            if (fy > stops[i].first) continue;
            // Here fy lies above the previous stop's y and not beyond this one's, so the divisor
            // is positive even if two stops share a y.
            double t = (fy - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
            // At t = 0.25 the next stop's colour shows on 4 of 16 pixels.
            return t > (kBayer[y & 3][x & 3] + 0.5) / 16.0 ? stops[i].second : stops[i - 1].second;
        }
        return stops.back().second;
    };
}

// Stops for every shade of a ramp from level l0 at y0 to l1 at y1.
void rampStops(std::vector<std::pair<double, uint8_t>> &stops, pal::Ramp ramp, int l0, double y0, int l1,
               double y1) {
    // Levels 8 to 14 over y 0 to 130 give seven stops about 21.7 rows apart. Equal levels give a
    // single stop, and the max keeps that case from dividing by zero. Stops are appended, so calls
    // for several ramps must go from top to bottom.
    int n = std::abs(l1 - l0);
    for (int i = 0; i <= n; ++i)
        stops.push_back({y0 + (y1 - y0) * i / std::max(n, 1), shade(ramp, l0 + (l1 > l0 ? i : -i))});
}

void cloud(Image &img, double cx, double cy, double size, Rng &rng) {
    // One paint serves the flat base and the five puffs, and it depends on y alone, so the shading
    // runs through them as one body: white above, two steel shades below.
    Paint paint = [=](int, int y) {
        double t = (y + 0.5 - (cy - size)) / (size * 1.6);
        if (t < 0.55) return pal::kWhite;
        if (t < 0.8) return shade(pal::Steel, 14);
        return shade(pal::Steel, 12);
    };
    fillEllipse(img, cx, cy, size * 2.4, size * 0.7, paint);
    for (int i = 0; i < 5; ++i) {
        double ox = rng.bi() * size * 1.5, r = size * (0.55 + 0.35 * rng.uni());
        fillEllipse(img, cx + ox, cy - r * 0.5, r, r * 0.85, paint);
    }
}

// Stacks triangles from the tip down over a short trunk. A tree of height 150 has five tiers whose
// half widths grow from 19.5 to 61.5; heights up to 50 get three.
void pine(Image &img, double x, double base, double height, int level) {
    double trunkH = height * 0.15;
    fillRect(img, static_cast<int>(x - 2), static_cast<int>(base - trunkH), 4, static_cast<int>(trunkH) + 1,
             shade(pal::Bark, std::max(level - 2, 1)));
    int tiers = height > 50 ? 5 : 3;
    double top = base - height, span = height - trunkH;
    for (int t = 0; t < tiers; ++t) {
        // The factor 0.85 lifts a tier's tip above the hem of the tier before it, and the hem
        // hangs 2 pixels lower, so no gap opens between them.
        double ty = top + span * t / tiers * 0.85, by = top + span * (t + 1) / tiers + 2;
        double half = height * (0.13 + 0.07 * t);
        fillPolygon(img, {{x, ty}, {x + half, by}, {x - half, by}}, [=](int px, int py) {
            // The left half is two levels lighter, and a diagonal pattern darkens one pixel in
            // seven to suggest needles.
            int l = px < x ? level + 2 : level;
            if ((px + py * 2) % 7 == 0) l -= 1;
            return shade(pal::Leaf, l);
        });
    }
}

// The amplitudes add up to 17, so the ridge stays between y 83 and 117, above both the near hills
// and the meadow.
double farRidge(int x) {
    return 100 + 9 * std::sin(x * 0.021 + 1.0) + 6 * std::sin(x * 0.053 + 2.0) + 2 * std::sin(x * 0.17);
}
// Stays between y 121 and 143, so the hills always reach down to the meadow at 150 without leaving
// a strip of sky.
double nearRidge(int x) { return 132 + 7 * std::sin(x * 0.029 + 0.4) + 4 * std::sin(x * 0.071 + 1.3); }
constexpr double kMeadowTop = 150;

struct SkyLook {
    std::vector<std::pair<double, uint8_t>> stops;
    bool clouds = true;
};

SkyLook daySky() {
    SkyLook s;
    rampStops(s.stops, pal::Sky, 8, 0, 14, 130);
    return s;
}

// The three ramps leave gaps in y, such as 50 to 62. There gradientStops dithers the last shade of
// one ramp into the first of the next.
SkyLook morningSky() {
    SkyLook s;
    rampStops(s.stops, pal::Dusk, 6, 0, 10, 50);
    rampStops(s.stops, pal::Pink, 11, 62, 13, 88);
    rampStops(s.stops, pal::Orange, 13, 98, 15, 128);
    return s;
}

// Sky, far mountains, wooded hills and the meadow.
void landscape(Image &img, const SkyLook &sky, uint32_t seed) {
    // Layers are painted back to front. Clouds, trees and tufts draw from this one generator in
    // turn, so changing the number of draws in one step, or switching the clouds off, moves
    // everything random after it.
    Rng rng(seed);
    fillRect(img, 0, 0, kW, kH, gradientStops(sky.stops));
    if (sky.clouds) {
        cloud(img, 258, 30, 9, rng);
        cloud(img, 128, 72, 7, rng);
        cloud(img, 34, 96, 6, rng);
    }
    for (int x = 0; x < kW; ++x) {
        int ridge = static_cast<int>(farRidge(x));
        // The mountains start at level 10.5 and lose 0.06 a row, so they darken gently downwards;
        // the crest pixel is then overwritten with a lighter rim.
        for (int y = ridge; y < kMeadowTop; ++y)
            img.set(x, y, pal::dither(pal::Dusk, 10.5 - (y - ridge) * 0.06, x, y));
        img.set(x, ridge, shade(pal::Dusk, 12));
    }
    // The trees stand 6 rows below the ridge line, and the hills painted next cover their feet, so
    // only the crowns rise over the edge. Starting at -4 lets trees be cut by the left border.
    for (int x = -4; x < kW + 4; x += 5 + rng.below(4)) pine(img, x, nearRidge(x) + 6, 12 + rng.below(8), 4);
    for (int x = 0; x < kW; ++x) {
        int ridge = static_cast<int>(nearRidge(x));
        for (int y = ridge; y < kMeadowTop; ++y)
            img.set(x, y, pal::dither(pal::Leaf, 7.2 - (y - ridge) * 0.12, x, y));
    }
    // the meadow, lighter far away, with tufts of grass
    fillRect(img, 0, static_cast<int>(kMeadowTop), kW, kH, vGradient(pal::Grass, kMeadowTop, 11, kH, 6.5));
    for (int i = 0; i < 900; ++i) {
        int x = rng.below(kW),
            y = static_cast<int>(kMeadowTop) + 2 + rng.below(kH - static_cast<int>(kMeadowTop));
        // The tuft takes its shade from the pixel already there, three levels lighter or two
        // darker, so the tufts follow the meadow's gradient instead of having one fixed tone.
        int l = pal::levelOf(img.at(x, y));
        uint8_t c = shade(pal::Grass, rng.below(2) ? l + 3 : l - 2);
        img.set(x, y, c);
        img.set(x, y - 1, c);
        // Tufts nearer the viewer get a third pixel up and to the right, which makes them look
        // taller.
        if (y > 190) img.set(x + 1, y - 2, c);
    }
}

// These frame the scene at both sides. Their feet are at y 160 to 186, on the meadow, so they must
// follow landscape or it would paint over them.
void bigPines(Image &img) {
    pine(img, 292, 186, 150, 5);
    pine(img, 262, 168, 92, 5);
    pine(img, 24, 176, 104, 5);
    pine(img, 52, 160, 58, 4);
}

void chips(Image &img, Rng &rng, double cx, double cy, double rx, double ry, int count) {
    for (int i = 0; i < count; ++i) {
        // The square root spreads the chips evenly over the ellipse; a plain uniform radius would
        // crowd them in the middle.
        double a = rng.uni() * 2 * M_PI, r = std::sqrt(rng.uni());
        int x = static_cast<int>(cx + std::cos(a) * rx * r), y = static_cast<int>(cy + std::sin(a) * ry * r);
        uint8_t c = shade(pal::Wood, 9 + rng.below(5));
        img.set(x, y, c);
        img.set(x + 1, y, c);
        // About a third of the chips get a darker pixel below them as a shadow.
        if (rng.below(3) == 0) img.set(x + 1, y + 1, shade(pal::Wood, 7));
    }
}

// A stump seen a little from above: top face centred at (cx, topY).
void stump(Image &img, double cx, double topY, double rx, double ry, double height, uint32_t seed) {
    // its shadow falls to the right
    fillEllipse(img, cx + 5, topY + height + 1, rx + 7, ry + 1,
                [&img](int x, int y) { return pal::darker(img.at(x, y), 3); });
    // The stump is built on a layer of its own so that outline traces only its silhouette and not
    // the scenery. The layer has the screen's size, so the coordinates need no shift when it is
    // blitted.
    Image part(kW, kH);
    drawBarrel(part, cx - rx, cx + rx, topY, topY + height, ry, seed);
    // The top face goes on after the barrel to cover its upper end.
    fillEllipse(part, cx, topY, rx, ry, endRings(cx, topY, rx, ry));
    outline(part, shade(pal::Bark, 1));
    blit(img, part, 0, 0);
}

void logPile(Image &img, double left, double bottom) {
    const int rows[3] = {4, 3, 2};
    const double r = 7.5;
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < rows[row]; ++i) {
            // A row moves right by one radius and up by 1.75 radii, so its logs rest in the
            // hollows of the row below. With left 232 and bottom 214 the first log is centred at
            // (239.5, 206.5), and the second row begins at (247, 193.375).
            double cx = left + r + i * 2 * r + row * r, cy = bottom - r - row * r * 1.75;
            fillEllipse(img, cx + 1, cy + 1, r + 0.5, r + 0.5, shade(pal::Bark, 1));
            fillEllipse(img, cx, cy, r, r, shade(pal::Bark, 5));
            fillEllipse(img, cx - 0.5, cy - 0.5, r - 1.5, r - 1.5,
                        endRings(cx - 0.5, cy - 0.5, r - 1.5, r - 1.5));
        }
}

}  // namespace

// The play screen without its moving parts. The seeds are constants, and the layers go from back
// to front: the clearing needs the meadow below it, and the stumps darken the ground they stand on
// for their shadows.
Image makeBackground() {
    Image img(kW, kH);
    landscape(img, daySky(), 11);
    bigPines(img);
    // the trodden clearing around the block
    Rng rng(5);
    fillEllipse(img, 168, 208, 104, 24, [](int x, int y) {
        return pal::dither(pal::Earth, 8.5 + ((x * 7 + y * 3) % 11 == 0 ? -2 : 0) + (y - 208) * -0.04, x, y);
    });
    // This second pass reads back the earth just painted and darkens one pixel in 17, so it must
    // come after the first.
    fillEllipse(img, 168, 208, 104, 24, [&](int x, int y) {
        uint8_t c = img.at(x, y);
        return ((x * 13 + y * 7) % 17 == 0) ? pal::darker(c, 2) : c;
    });
    logPile(img, 232, 214);
    // the owl's perch
    stump(img, screen::kCueX + 32, screen::kCueY + 53, 10, 3.5, 14, 3);
    // the chopping block: the log stands in the middle of its top face
    stump(img, screen::kBlockCentreX, screen::kBlockTopY, 22, 6, 18, 9);
    // The chips reach from x 108 to about 229, just short of the log pile at 232. They come last,
    // so some may lie in front of the block.
    chips(img, rng, 168, 214, 60, 12, 70);
    return img;
}

// The title screen, apart from the menu underline, which is blitted on top later so that it can
// sit under any of the three labels.
Image makeTitle() {
    Image img(kW, kH);
    SkyLook sky = morningSky();
    landscape(img, sky, 23);
    bigPines(img);
    fillEllipse(img, 164, 166, 76, 12,
                [](int x, int y) { return pal::dither(pal::Earth, 9 - (y - 166) * 0.05, x, y); });
    // a small scene in the middle: the block with its log, the woodcutter, the owl
    stump(img, 150, 156, 20, 5, 14, 9);
    // The offsets centre the sprites on their stumps: the log's x is 150 - 16 = 134, and the owl's
    // is 100 - 32 = 68.
    blit(img, drawLog(), 134, 126);
    blit(img, drawWoodcutter(false), 168, 70);
    stump(img, 100, 160, 9, 3, 10, 3);
    blit(img, drawOwl(false), 68, 109);
    // the name
    TextStyle name;
    name.scale = 6;
    name.fill = [](int x, int y) {
        // Paints receive picture coordinates, so the 14 here must match the y the name is drawn
        // at. The level falls by one every four rows: row 14 is gold 15, while row 34 reaches
        // level 10 and changes to orange 11.
        int l = 15 - (y - 14) / 4;
        if ((y - 14) % 6 == 5) l -= 1;  // a little wood grain
        return l > 10 ? pal::dither(pal::Gold, l, x, y) : pal::dither(pal::Orange, l + 1, x, y);
    };
    name.outlineWidth = 2;
    name.outlineColour = shade(pal::Bark, 0);
    name.shadow = 3;
    name.shadowColour = shade(pal::Dusk, 2);
    drawTextCentred(img, "KOVRIN", 160, 14, name);
    TextStyle small;
    small.fill = pal::kWhite;
    small.outlineColour = shade(pal::Dusk, 1);
    drawTextCentred(img, "SPLIT THE LOG ON THE OWL'S CALL", 160, 64, small);
    // the menu: labels centred over their underlines
    darkenRect(img, 0, 172, kW, 22, 5);
    fillRect(img, 0, 171, kW, 1, shade(pal::Gold, 9));
    fillRect(img, 0, 194, kW, 1, shade(pal::Gold, 9));
    const char *labels[3] = {"NEW GAME", "STAGE SELECT", "QUIT"};
    TextStyle menu;
    menu.fill = vGradient(pal::Gold, 178, 15, 185, 11);
    menu.outlineColour = shade(pal::Bark, 0);
    // The 16 moves from an underline's left edge to its centre, so labels and underlines share
    // kUnderlineX.
    for (int i = 0; i < 3; ++i) drawTextCentred(img, labels[i], screen::kUnderlineX[i] + 16, 178, menu);
    TextStyle hint;
    hint.fill = shade(pal::Grass, 15);
    hint.outlineColour = shade(pal::Leaf, 1);
    drawTextCentred(img, "LEFT / RIGHT: CHOOSE     Z / B: START", 160, 222, hint);
    return img;
}

// Draws from back to front: axes, shadow, bark, cut face, cracks. Lengths scale with k, which lets
// one routine serve both the logo and the icon.
void drawEmblem(Image &img, double cx, double cy, double k, bool shadow) {
    const double r = 44 * k;
    // Both axes share one layer, so outline treats them as a single shape. The log end drawn later
    // hides the point where the handles cross.
    Image axes(img.w, img.h);
    drawAxe(axes, cx - 56 * k, cy + 58 * k, cx + 48 * k, cy - 46 * k, 0.707, 0.707, 2.6 * k);
    drawAxe(axes, cx + 56 * k, cy + 58 * k, cx - 48 * k, cy - 46 * k, -0.707, 0.707, 2.6 * k);
    outline(axes, shade(pal::Bark, 0));
    blit(img, axes, 0, 0);
    if (shadow) fillEllipse(img, cx + 3 * k, cy + 4 * k, r + 2 * k, r + 2 * k, shade(pal::Dusk, 0));
    // The dark rim is at least half a pixel wide, so it does not fade away at small k.
    fillEllipse(img, cx, cy, r + std::max(k, 0.5), r + std::max(k, 0.5), shade(pal::Bark, 1));
    fillEllipse(img, cx, cy, r, r, ballShade(pal::Bark, cx, cy, r, r, 6, 3));
    fillEllipse(img, cx, cy, r - 6 * k, r - 6 * k, endRings(cx, cy, r - 6 * k, r - 6 * k));
    // two drying cracks; never thinner than a pixel, so small copies keep them
    const double crack = std::max(2 * k, 1.0);
    stroke(img, cx + 2 * k, cy - 2 * k, cx + 28 * k, cy - 14 * k, crack, shade(pal::Wood, 5));
    stroke(img, cx - 6 * k, cy + 3 * k, cx - 24 * k, cy + 22 * k, crack, shade(pal::Wood, 5));
}

Image makeLogo() {
    Image img(kW, kH);
    std::vector<std::pair<double, uint8_t>> stops;
    // Four stops, 80 rows apart, run from dusk level 1 at the top to level 4 at the bottom.
    rampStops(stops, pal::Dusk, 1, 0, 4, 240);
    fillRect(img, 0, 0, kW, kH, gradientStops(stops));
    drawEmblem(img, 160, 92, 1, true);
    TextStyle team;
    team.scale = 3;
    team.fill = vGradient(pal::Gold, 156, 15, 177, 9);
    team.outlineWidth = 2;
    team.outlineColour = shade(pal::Bark, 0);
    drawTextCentred(img, "KOVRIN TEAM", 160, 156, team);
    TextStyle small;
    small.fill = shade(pal::Dusk, 13);
    small.outlineWidth = 0;
    drawTextCentred(img, "PRESENTS", 160, 190, small);
    return img;
}

Image makeStageSelect() {
    Image img(kW, kH);
    // The scene is kept undimmed for the first card's thumbnail; only the copy in img is darkened.
    Image scene = makeBackground();
    img = scene;
    darkenRect(img, 0, 0, kW, kH, 6);
    TextStyle head;
    head.scale = 3;
    // Seven font rows at scale 3 make 21 pixels, so the gradient from 16 to 37 spans the heading
    // exactly. Moving the text means moving both numbers.
    head.fill = vGradient(pal::Gold, 16, 15, 37, 9);
    head.outlineWidth = 2;
    head.outlineColour = shade(pal::Bark, 0);
    head.shadow = 2;
    drawTextCentred(img, "STAGE SELECT", 160, 16, head);
    TextStyle label;
    label.fill = pal::kWhite;
    label.outlineColour = shade(pal::Bark, 0);
    // three cards: the clearing, and two still closed
    const int cardY = 56, cardW = 88, cardH = 112;
    const int cardX[3] = {16, 116, 216};
    for (int i = 0; i < 3; ++i) {
        int x = cardX[i];
        fillRect(img, x + 3, cardY + 3, cardW, cardH, shade(pal::Dusk, 0));
        fillRect(img, x, cardY, cardW, cardH, shade(pal::Bark, 1));
        fillRect(img, x + 2, cardY + 2, cardW - 4, cardH - 4,
                 vGradient(pal::Wood, cardY, 9, cardY + cardH, 6));
        fillRect(img, x + 4, cardY + 4, 80, 60, shade(pal::Bark, 2));
        if (i == 0) {
            // A quarter of 320x240 is 80x60, just the size of the card's window.
            blit(img, shrunk(scene, 4), x + 4, cardY + 4, false);
        } else {
            fillRect(img, x + 4, cardY + 4, 80, 60, shade(pal::Dusk, 3));
            // a padlock
            int lx = x + 44, ly = cardY + 34;
            arc(img, lx, ly - 6, 7, 8, M_PI, 2 * M_PI, shade(pal::Steel, 11));
            arc(img, lx, ly - 6, 6, 7, M_PI, 2 * M_PI, shade(pal::Steel, 9));
            fillRect(img, lx - 7, ly - 7, 2, 4, shade(pal::Steel, 11));
            fillRect(img, lx + 5, ly - 7, 2, 4, shade(pal::Steel, 9));
            // The shackle's legs reach down to row ly - 4, where the body begins, so the body
            // overlaps them and the lock has no gap.
            fillRect(img, lx - 9, ly - 4, 19, 15, vGradient(pal::Gold, ly - 4, 13, ly + 11, 7));
            fillRect(img, lx - 1, ly + 1, 2, 5, shade(pal::Bark, 1));
        }
        std::string number = std::to_string(i + 1);
        TextStyle num = label;
        num.scale = 2;
        num.fill = vGradient(pal::Gold, cardY + 70, 15, cardY + 84, 10);
        drawTextCentred(img, number, x + cardW / 2, cardY + 70, num);
        drawTextCentred(img, i == 0 ? "FOREST" : "CLOSED", x + cardW / 2, cardY + 94, label);
    }
    // the only open stage is framed
    fillRect(img, cardX[0] - 2, cardY - 2, cardW + 4, 2, shade(pal::Gold, 13));
    fillRect(img, cardX[0] - 2, cardY + cardH, cardW + 4, 2, shade(pal::Gold, 13));
    fillRect(img, cardX[0] - 2, cardY, 2, cardH, shade(pal::Gold, 13));
    fillRect(img, cardX[0] + cardW, cardY, 2, cardH, shade(pal::Gold, 13));
    // Darkens the already dimmed scene a second time behind the hints; the cards and their shadows
    // end above row 180.
    darkenRect(img, 0, 180, kW, 60, 4);
    TextStyle back = label;
    back.scale = 2;
    back.fill = vGradient(pal::Gold, 190, 15, 204, 11);
    drawTextCentred(img, "Z OR X: BACK TO TITLE", 160, 190, back);
    drawTextCentred(img, "(B OR Y ON THE HANDHELD)", 160, 212, label);
    return img;
}

// The surroundings are filled with the key so that the play screen stays visible around the board
// when this is blitted over it.
Image makeResults() {
    Image img(kW, kH, pal::kKey);
    const int left = 36, top = 26, right = 284, bottom = 156;
    // two ropes hold the board from above
    for (int rx : {80, 240}) {
        // The ropes run two rows into the board, whose rim then covers their ends.
        fillRect(img, rx - 1, 0, 3, top + 2,
                 [](int x, int y) { return shade(pal::Earth, (x + y) % 3 ? 10 : 7); });
        fillRect(img, rx - 2, 0, 1, top, shade(pal::Bark, 1));
        fillRect(img, rx + 2, 0, 1, top, shade(pal::Bark, 1));
    }
    // the board: dark rim, then four planks with grain
    fillRect(img, left, top, right - left, bottom - top, shade(pal::Bark, 1));
    fillRect(img, left + 2, top + 2, right - left - 4, bottom - top - 4, [](int x, int y) {
        // Each comparison adds 1 once y reaches a seam, so y = 100 lies on plank 2, counted from
        // 0.
        int plank = (y >= 60) + (y >= 90) + (y >= 111);
        // The inner sine bends the streaks, and the plank number shifts them so the grain breaks
        // at the seams. Only peaks above 0.85 become dark streaks.
        double grain = std::sin(x * 0.09 + plank * 2.0 + std::sin(x * 0.021 + plank) * 2.5 + y * 0.9);
        double level = 8.5 + (plank % 2 ? -1 : 0) + (grain > 0.85 ? -2 : 0);
        // The three seam rows override the grain with one dark bark shade.
        if (y == 60 || y == 90 || y == 111) return shade(pal::Bark, 3);
        return pal::dither(pal::Wood, level, x, y);
    });
    for (int px : {left + 6, right - 8})
        for (int py : {top + 6, bottom - 8}) {
            fillRect(img, px, py, 2, 2, shade(pal::Steel, 12));
            img.set(px + 1, py + 1, shade(pal::Steel, 5));
        }
    // corners rounded off
    for (int cx : {left, right - 1})
        for (int cy : {top, bottom - 1}) img.set(cx, cy, pal::kKey);
    TextStyle head;
    head.scale = 3;
    head.fill = vGradient(pal::Gold, 34, 15, 55, 9);
    head.outlineWidth = 2;
    head.outlineColour = shade(pal::Bark, 0);
    head.shadow = 2;
    head.shadowColour = shade(pal::Bark, 2);
    drawTextCentred(img, "TIME UP!", 160, 34, head);
    blit(img, drawLog(), 48, 30);
    blit(img, drawLog(), 240, 30);
    // the score: label, and a dark slot the digits are drawn into
    TextStyle label;
    label.scale = 2;
    label.fill = pal::kWhite;
    label.outlineColour = shade(pal::Bark, 0);
    drawText(img, "SCORE", 104, 67, label);
    // Three nested fills make the slot look sunken: a dark border, a lighter inside from x 185 to
    // 274, and a light line along its bottom row.
    fillRect(img, 184, 64, 92, 20, shade(pal::Bark, 0));
    fillRect(img, 185, 65, 90, 18, shade(pal::Bark, 3));
    fillRect(img, 185, 82, 90, 1, shade(pal::Wood, 11));
    TextStyle note;
    note.fill = shade(pal::Wood, 15);
    note.outlineColour = shade(pal::Bark, 0);
    drawTextCentred(img, "THE OWL IS SATISFIED.", 160, 98, note);
    TextStyle press;
    press.scale = 2;
    press.fill = vGradient(pal::Gold, 114, 15, 128, 10);
    press.outlineColour = shade(pal::Bark, 0);
    press.shadow = 1;
    drawTextCentred(img, "PRESS Z / B", 160, 114, press);
    drawTextCentred(img, "TO GO BACK TO THE TITLE", 160, 136, note);
    return img;
}

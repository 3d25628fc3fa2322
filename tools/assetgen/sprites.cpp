// The sprite sheet (woodcutter, owl, log, halves, labels), the score digits
// and the menu underline.
#include <algorithm>
#include <cmath>
#include <string>

#include "pictures.h"
#include "pixelfont.h"

using pal::shade;

Paint ballShade(pal::Ramp ramp, double cx, double cy, double rx, double ry, double level, double range) {
    return [=](int x, int y) {
        double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
        double light = std::clamp(-0.6 * nx - 0.75 * ny, -1.0, 1.0);
        return pal::dither(ramp, level + range * light, x, y);
    };
}

Paint vGradient(pal::Ramp ramp, double y0, double l0, double y1, double l1) {
    return [=](int x, int y) {
        double t = std::clamp((y + 0.5 - y0) / (y1 - y0), 0.0, 1.0);
        return pal::dither(ramp, l0 + (l1 - l0) * t, x, y);
    };
}

Paint hGradient(pal::Ramp ramp, double x0, double l0, double x1, double l1) {
    return [=](int x, int y) {
        double t = std::clamp((x + 0.5 - x0) / (x1 - x0), 0.0, 1.0);
        return pal::dither(ramp, l0 + (l1 - l0) * t, x, y);
    };
}

namespace {

const uint8_t kInk = shade(pal::Bark, 0);  // outline of every figure
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
Vec unit(double x, double y) {
    double l = std::hypot(x, y);
    return {x / l, y / l};
}

}  // namespace

void drawAxe(Image &img, double bx, double by, double ex, double ey, double sideX, double sideY,
             double scale) {
    Vec butt{bx, by}, end{ex, ey}, side = unit(sideX, sideY);
    Vec u = unit(end.x - butt.x, end.y - butt.y);
    stroke(img, butt.x, butt.y, end.x + u.x * 2 * scale, end.y + u.y * 2 * scale, 3.2 * scale,
           [&](int x, int y) {
               // lit along one edge of the handle
               double d = (x + 0.5 - butt.x) * side.x + (y + 0.5 - butt.y) * side.y;
               return shade(pal::Wood, d < 0 ? 10 : 7);
           });
    Vec p1 = end + u * (2.5 * scale) + side * (-3.0 * scale),
        p2 = end + u * (-3.5 * scale) + side * (-3.0 * scale);
    Vec p3 = end + u * (-6.0 * scale) + side * (8.5 * scale),
        p4 = end + u * (4.0 * scale) + side * (8.5 * scale);
    fillPolygon(img, {{p1.x, p1.y}, {p2.x, p2.y}, {p3.x, p3.y}, {p4.x, p4.y}}, [&](int x, int y) {
        double d = ((x + 0.5 - end.x) * side.x + (y + 0.5 - end.y) * side.y) / scale;
        if (d > 6.5) return shade(pal::Steel, 15);  // the sharpened edge
        return pal::dither(pal::Steel, 6 + d * 0.6, x, y);
    });
    // the eye where the handle goes through
    fillEllipse(img, end.x - side.x * 0.5 * scale, end.y - side.y * 0.5 * scale, 1.4 * scale, 1.4 * scale,
                shade(pal::Steel, 3));
}

namespace {

void plaid(Image &img, const std::vector<Pt> &shape, double lightX) {
    fillPolygon(img, shape, [=](int x, int y) {
        int level = x < lightX ? 9 : 7;
        bool vx = (x % 5) == 0, hy = (y % 5) == 0;
        if (vx && hy)
            level -= 5;
        else if (vx || hy)
            level -= 3;
        return shade(pal::Red, level);
    });
}

void limb(Image &img, Vec a, Vec b, Vec c, double width, pal::Ramp ramp, int level) {
    stroke(img, a.x, a.y, b.x, b.y, width, shade(ramp, level));
    stroke(img, b.x, b.y, c.x, c.y, width, shade(ramp, level));
}

// A shirt-sleeved upper arm and a bare forearm; the near arm is lit.
void arm(Image &img, Vec shoulder, Vec elbow, Vec hand, bool near) {
    stroke(img, elbow.x, elbow.y, hand.x, hand.y, 4.5, shade(pal::Skin, near ? 9 : 6));
    stroke(img, shoulder.x, shoulder.y, elbow.x, elbow.y, 6.5, shade(pal::Red, near ? 9 : 5));
    stroke(img, elbow.x, elbow.y, elbow.x + (hand.x - elbow.x) * 0.2, elbow.y + (hand.y - elbow.y) * 0.2, 5.5,
           shade(pal::Red, near ? 7 : 4));  // rolled-up cuff
}

void drawHead(Image &img, Vec centre) {
    double cx = centre.x, cy = centre.y;
    // ear and face
    fillEllipse(img, cx + 5.5, cy + 1, 2, 2.5, shade(pal::Skin, 6));
    fillEllipse(img, cx, cy, 7, 8, ballShade(pal::Skin, cx, cy, 7, 8, 9, 3));
    // big ginger beard from the cheeks down onto the chest
    fillPolygon(img,
                {{cx - 7.5, cy + 3.5},
                 {cx - 2, cy + 3},
                 {cx + 3, cy + 1},
                 {cx + 6, cy + 4},
                 {cx + 3, cy + 12},
                 {cx - 2, cy + 15},
                 {cx - 7, cy + 10}},
                [](int x, int y) { return shade(pal::Orange, ((x * 3 + y) % 4 == 0) ? 4 : 6); });
    // nose, eye and bushy brow
    fillEllipse(img, cx - 7, cy + 1.5, 2.2, 2, ballShade(pal::Skin, cx - 7, cy + 1.5, 2.2, 2, 10, 2));
    fillRect(img, static_cast<int>(cx - 4), static_cast<int>(cy - 1), 1, 2, shade(pal::Grey, 1));
    fillRect(img, static_cast<int>(cx - 5), static_cast<int>(cy - 3), 4, 1, shade(pal::Orange, 3));
    // knit hat with a turned-up band and a bobble
    fillPolygon(
        img, {{cx - 7.5, cy - 2}, {cx - 6, cy - 8}, {cx - 1, cy - 10.5}, {cx + 5, cy - 9}, {cx + 8, cy - 3}},
        [](int x, int y) { return shade(pal::Teal, (x + y) % 3 == 0 ? 5 : 7); });
    fillRect(img, static_cast<int>(cx - 8), static_cast<int>(cy - 4), 16, 3,
             [](int x, int) { return shade(pal::Teal, x % 2 ? 9 : 10); });
    fillEllipse(img, cx + 3, cy - 11, 2.6, 2.6, ballShade(pal::Gold, cx + 3, cy - 11, 2.6, 2.6, 11, 3));
}

}  // namespace

// The woodcutter faces left, towards the block. Ready: the axe rests on his
// shoulder. Swinging: he leans into the blow, arms out, the blade down where
// the log stood.
Image drawWoodcutter(bool swinging) {
    Image img(64, 96);
    const double lean = swinging ? -7 : 0;  // how far the shoulders move forward
    const double dip = swinging ? 5 : 0;    // and down
    // legs, the far one a shade darker, and boots
    limb(img, {45, 63}, {48, 76}, {48, 87}, 7, pal::Blue, 6);
    double knee = swinging ? 30 : 34, ankle = swinging ? 28 : 32;
    limb(img, {36, 63}, {knee, 76}, {ankle, 87}, 7.5, pal::Blue, 8);
    double toe = ankle - 7;
    fillPolygon(img, {{toe, 93}, {toe + 1, 87}, {ankle + 4, 85}, {ankle + 4, 93}},
                ballShade(pal::Bark, toe + 6, 89, 7, 4, 5, 2));
    fillPolygon(img, {{42, 93}, {43, 85}, {50, 85}, {54, 89}, {54, 93}},
                ballShade(pal::Bark, 48, 89, 7, 4, 4, 2));
    // torso in a red checked shirt, tipped forward when swinging
    const double sx = 31 + lean, sy = 39 + dip;
    if (!swinging) arm(img, {48, 42}, {52, 51}, {45, 55}, false);  // far arm, behind
    plaid(img, {{sx, sy + 3}, {sx + 4, sy - 1}, {sx + 17, sy - 1}, {sx + 21, sy + 3}, {52, 62}, {34, 62}},
          sx + 12);
    fillRect(img, 33, 60, 19, 4, shade(pal::Bark, 3));
    fillRect(img, 38, 60, 4, 4, shade(pal::Gold, 11));
    fillRect(img, 39, 61, 2, 2, shade(pal::Bark, 3));
    stroke(img, sx + 7, sy, 38, 60, 2, shade(pal::Blue, 5));  // suspenders
    stroke(img, sx + 15, sy, 47, 60, 2, shade(pal::Blue, 4));
    drawHead(img, {40 + lean * 1.1, 29 + dip});
    if (swinging) {
        // the trail of the blade, fading out behind it
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                double dx = x + 0.5 - 35, dy = y + 0.5 - 43, r = std::hypot(dx, dy);
                double a = std::atan2(dy, dx);
                if (a < 0) a += 2 * M_PI;
                double t = (a - M_PI * 0.8) / (M_PI * 0.32);  // 0 at the blade, 1 at the tail
                if (r < 25 || r > 30 || t < 0 || t > 1) continue;
                if ((t - 0.35) * 1.6 > (kBayer[y & 3][x & 3] + 0.5) / 16.0) continue;
                img.set(x, y, r > 28 ? pal::kWhite : shade(pal::Sky, 13));
            }
        drawAxe(img, 25, 55, 13, 74, 0.85, 0.53, 1.0);
        // both arms stretched out to the handle
        arm(img, {sx + 15, sy + 3}, {31, 50}, {26, 55}, false);
        arm(img, {sx + 5, sy + 3}, {24, 47}, {21, 58}, true);
        fillEllipse(img, 26.5, 55.5, 3, 3, shade(pal::Skin, 8));
        fillEllipse(img, 21, 59.5, 3, 3, shade(pal::Skin, 10));
    } else {
        drawAxe(img, 33, 57, 53, 32, 0.78, 0.62, 1.0);
        arm(img, {sx + 5, sy + 3}, {29, 50}, {35, 53}, true);
        fillEllipse(img, 35, 53, 3, 3, shade(pal::Skin, 10));
        fillEllipse(img, 46, 41, 3, 3, shade(pal::Skin, 8));
    }
    outline(img, kInk);
    return img;
}

Image drawOwl(bool alert) {
    Image img(64, 64);
    const double cx = 32, cy = 35;
    auto feather = [](int x, int y) { return shade(pal::Bark, ((x / 2 + y) % 4 == 0) ? 6 : 8); };
    if (alert) {
        // wings flung open
        fillPolygon(img, {{22, 30}, {8, 20}, {4, 30}, {8, 38}, {14, 44}, {22, 46}}, feather);
        fillPolygon(img, {{42, 30}, {56, 20}, {60, 30}, {56, 38}, {50, 44}, {42, 46}}, feather);
        for (int i = 0; i < 3; ++i) {
            stroke(img, 9 + i * 3, 24 + i * 2, 18, 40, 1, shade(pal::Bark, 4));
            stroke(img, 55 - i * 3, 24 + i * 2, 46, 40, 1, shade(pal::Bark, 4));
        }
    }
    // ear tufts
    double tuft = alert ? 9 : 13;
    fillPolygon(img, {{19, 22}, {18, tuft}, {26, 19}}, shade(pal::Bark, 5));
    fillPolygon(img, {{45, 22}, {46, tuft}, {38, 19}}, shade(pal::Bark, 5));
    fillEllipse(img, cx, cy, 14, 16, ballShade(pal::Bark, cx, cy, 14, 16, 8, 3));
    // pale belly with chevron markings
    fillEllipse(img, cx, cy + 8, 9, 8.5, [](int x, int y) {
        return shade(pal::Earth, (((x + y) % 5 == 0) || ((x - y) % 5 == 0)) && (y % 3 == 0) ? 9 : 13);
    });
    if (!alert) {
        // folded wings
        fillEllipse(img, 19.5, cy + 4, 4.5, 10, feather);
        fillEllipse(img, 44.5, cy + 4, 4.5, 10, feather);
    }
    // facial discs
    fillEllipse(img, 26, 29, 6.5, 6.5, shade(pal::Earth, 12));
    fillEllipse(img, 38, 29, 6.5, 6.5, shade(pal::Earth, 12));
    if (alert) {
        for (double ex : {26.0, 38.0}) {
            fillEllipse(img, ex, 29, 4.8, 4.8, shade(pal::Gold, 10));
            fillEllipse(img, ex, 29.5, 2.5, 2.5, shade(pal::Grey, 1));
            img.set(static_cast<int>(ex) - 2, 27, pal::kWhite);
            img.set(static_cast<int>(ex) - 1, 27, pal::kWhite);
        }
        // beak open in a call
        fillPolygon(img, {{29, 33}, {35, 33}, {32, 35.5}}, shade(pal::Orange, 9));
        fillPolygon(img, {{30, 36.5}, {34, 36.5}, {32, 40}}, shade(pal::Orange, 7));
        fillRect(img, 30, 35, 4, 2, shade(pal::Red, 3));
        // call marks and a "!"
        TextStyle bang;
        bang.scale = 2;
        bang.fill = shade(pal::Gold, 13);
        bang.outlineColour = kInk;
        drawText(img, "!", 49, 3, bang);
        for (int i = 0; i < 2; ++i) {
            stroke(img, 11 - i * 4, 13 + i * 2, 15 - i * 4, 16 + i * 2, 1.2, pal::kWhite);
            stroke(img, 7 - i * 2, 8 + i * 4, 12 - i * 2, 11 + i * 3, 1.2, pal::kWhite);
        }
    } else {
        // sleepy: closed eyes as curves
        for (double ex : {26.0, 38.0}) arc(img, ex, 28, 3.5, 2.5, 0.15, M_PI - 0.15, shade(pal::Bark, 2));
        fillPolygon(img, {{29.5, 32}, {34.5, 32}, {32, 37}}, shade(pal::Orange, 9));
    }
    // talons on the perch
    for (double fx : {27.0, 37.0}) {
        fillRect(img, static_cast<int>(fx) - 2, 50, 5, 2, shade(pal::Orange, 8));
        for (int t = -2; t <= 2; t += 2) img.set(static_cast<int>(fx) + t, 52, shade(pal::Orange, 5));
    }
    outline(img, kInk);
    return img;
}

// The cut face of the log: growth rings around the pith and a check crack.
Paint endRings(double cx, double cy, double rx, double ry) {
    return [=](int x, int y) {
        double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        double d = std::sqrt(dx * dx + dy * dy);
        if (d > 0.86) return shade(pal::Wood, 6);  // sapwood rim
        if (d < 0.12) return shade(pal::Bark, 5);  // pith
        int ring = static_cast<int>(d * 5.5);
        return shade(pal::Wood, (ring % 2 ? 10 : 13) - static_cast<int>(d * 2));
    };
}

void drawBarrel(Image &img, double left, double right, double top, double bottom, double ry, uint32_t seed) {
    double cx = (left + right) / 2, rx = (right - left) / 2;
    Rng rng(seed);
    std::vector<int> groove(64);
    for (int &g : groove) g = rng.below(5);
    Paint bark = [=](int x, int y) {
        double nx = (x + 0.5 - cx) / rx;
        double level = 7.5 - 3.5 * nx - 1.5 * nx * nx;
        if (groove[static_cast<size_t>(x) & 63] == 0 ||
            (groove[static_cast<size_t>(x) & 63] == 1 && (y / 3) % 2))
            level -= 3;
        return pal::dither(pal::Bark, level, x, y);
    };
    fillEllipse(img, cx, bottom, rx, ry, bark);
    fillRect(img, static_cast<int>(std::ceil(left)), static_cast<int>(top), static_cast<int>(right - left),
             static_cast<int>(bottom - top) + 1, bark);
}

Image drawLog() {
    Image img(32, 32);
    drawBarrel(img, 3, 29, 9, 25, 4, 7);
    fillEllipse(img, 16, 9, 13, 5, endRings(16, 9, 13, 5));
    stroke(img, 17, 8, 23, 6, 1, shade(pal::Wood, 5));  // a check in the wood
    outline(img, kInk);
    return img;
}

namespace {

// The picture moved the least distance that keeps it off its outermost
// row and column, so a key ring always frames a figure.
Image keptInside(const Image &src) {
    int minX = src.w, minY = src.h, maxX = -1, maxY = -1;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (src.at(x, y) != pal::kKey)
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y),
                maxY = std::max(maxY, y);
    auto shift = [](int lo, int hi, int size) { return lo < 1 ? 1 - lo : hi > size - 2 ? size - 2 - hi : 0; };
    Image out(src.w, src.h);
    blit(out, src, shift(minX, maxX, src.w), shift(minY, maxY, src.h));
    return out;
}

// One half of the split log, tilted away from the blow.
Image drawHalf(bool left) {
    Image img(32, 32);
    // bark shell of the half
    Image whole(32, 32);
    drawBarrel(whole, 3, 29, 9, 25, 4, 7);
    fillEllipse(whole, 16, 9, 13, 5, endRings(16, 9, 13, 5));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if ((left && x < 15) || (!left && x > 16)) img.set(x, y, whole.at(x, y));
    // the fresh split face, pale and fibrous
    int fx = left ? 13 : 17;
    fillRect(img, fx, 6, 2, 22, [](int x, int y) { return shade(pal::Wood, (x + y) % 3 ? 13 : 11); });
    outline(img, kInk);
    return keptInside(rotated(img, left ? 18 : -18));
}

Image drawLabel(const std::string &text) {
    Image img(96, 32);
    TextStyle st;
    st.scale = 2;
    st.fill = vGradient(pal::Gold, 7, 14, 21, 8);
    st.outlineColour = kInk;
    st.shadow = 2;
    st.shadowColour = shade(pal::Bark, 2);
    drawText(img, text, 6, 7, st);
    return img;
}

void place(Image &sheetImg, const Image &figure, const Rect &r) { blit(sheetImg, figure, r.x, r.y); }

}  // namespace

Image makeSpriteSheet() {
    Image img(sheet::kWidth, sheet::kHeight, pal::kKey);
    place(img, drawWoodcutter(false), sheet::kReady);
    place(img, drawWoodcutter(true), sheet::kSwing);
    place(img, drawOwl(false), sheet::kCueWaiting);
    place(img, drawOwl(true), sheet::kCueAlert);
    place(img, drawLog(), sheet::kLog);
    place(img, drawHalf(true), sheet::kLeftHalf);
    place(img, drawHalf(false), sheet::kRightHalf);
    place(img, drawLabel("SCORE"), sheet::kScoreLabel);
    place(img, drawLabel("TIME"), sheet::kTimeLabel);
    return img;
}

Image makeDigitFont() {
    // ten 10x8 cells: a 6x6 bold digit, white fading to gold, in a dark rim
    Image img(100, 8, pal::kKey);
    for (int d = 0; d < 10; ++d) {
        Mask m = digitMask(d);
        stamp(img, grown(m, 1), 10 * d + 1, 0, kInk);
        stamp(img, m, 10 * d + 2, 1,
              [](int, int y) { return y <= 1 ? pal::kWhite : shade(pal::Gold, 16 - y); });
    }
    return img;
}

Image makeUnderline() {
    Image img(32, 4);
    const uint8_t rows[4] = {pal::kWhite, shade(pal::Gold, 13), shade(pal::Gold, 10), shade(pal::Orange, 6)};
    for (int y = 0; y < 4; ++y) fillRect(img, 0, y, 32, 1, rows[y]);
    return img;
}

Image makePaletteChart() {
    // every colour of the palette as an 8x8 swatch, 16 to a row
    Image img(128, 128);
    for (int i = 0; i < 256; ++i) fillRect(img, (i % 16) * 8, (i / 16) * 8, 8, 8, static_cast<uint8_t>(i));
    return img;
}

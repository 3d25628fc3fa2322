/*
 * Builds one 256-entry colour table and converts between a palette index and its ramp and level.
 * An index is 16 * ramp + level, and the table order, shade, rampOf and levelOf all depend on that
 * layout. Both dither and darker end in shade, whose clamping keeps their results inside the ramp
 * they were given.
 */
#include "palette.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

struct Anchors {
    Rgb dark, mid, light;
};

// Darkest, middle (shade 8) and lightest colour of every ramp after grey.
constexpr Anchors kRamps[15] = {
    {{18, 28, 72}, {84, 148, 222}, {226, 242, 255}},   // Sky
    {{8, 30, 16}, {44, 116, 44}, {176, 224, 112}},     // Leaf
    {{30, 17, 10}, {108, 66, 36}, {206, 162, 110}},    // Bark
    {{92, 54, 24}, {202, 150, 80}, {255, 238, 186}},   // Wood
    {{78, 38, 24}, {212, 140, 100}, {255, 224, 196}},  // Skin
    {{46, 6, 12}, {192, 40, 40}, {255, 176, 152}},     // Red
    {{78, 44, 2}, {236, 176, 30}, {255, 250, 204}},    // Gold
    {{10, 14, 48}, {50, 82, 172}, {172, 202, 255}},    // Blue
    {{40, 26, 14}, {132, 96, 60}, {222, 198, 152}},    // Earth
    {{22, 46, 10}, {102, 162, 40}, {212, 242, 124}},   // Grass
    {{30, 24, 58}, {102, 90, 152}, {204, 194, 232}},   // Dusk
    {{62, 20, 4}, {232, 112, 30}, {255, 222, 162}},    // Orange
    {{6, 40, 46}, {40, 140, 140}, {182, 242, 232}},    // Teal
    {{70, 20, 50}, {222, 100, 150}, {255, 212, 232}},  // Pink
    {{26, 30, 40}, {122, 132, 152}, {242, 246, 255}},  // Steel
};

uint8_t lerp8(uint8_t a, uint8_t b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }

Rgb lerp(Rgb a, Rgb b, double t) { return {lerp8(a.r, b.r, t), lerp8(a.g, b.g, t), lerp8(a.b, b.b, t)}; }

std::array<Rgb, 256> build() {
    std::array<Rgb, 256> c{};
    c[0] = {255, 0, 255};
    c[1] = {0, 0, 0};
    for (int i = 2; i < 16; ++i) {
        // Spreads the greys evenly: index 2 gives 18 and index 15 gives 255.
        auto v = static_cast<uint8_t>(std::lround((i - 1) * 255.0 / 14.0));
        c[i] = {v, v, v};
    }
    for (int r = 0; r < 15; ++r) {
        const Anchors &a = kRamps[r];
        for (int s = 0; s < 16; ++s) {
            // Row r of kRamps belongs to ramp r + 1, as grey has no row. Shade 8 is exactly mid,
            // and s = 15 makes t = 1, exactly light.
            c[16 * (r + 1) + s] = s <= 8 ? lerp(a.dark, a.mid, s / 8.0) : lerp(a.mid, a.light, (s - 8) / 7.0);
        }
    }
    return c;
}

constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

const std::array<Rgb, 256> &colours() {
    static const std::array<Rgb, 256> table = build();
    return table;
}

uint8_t shade(Ramp ramp, int level) {
    level = std::clamp(level, 0, 15);
    // Grey level 0 would be index 0, the transparent key, so it becomes black.
    if (ramp == Grey) return static_cast<uint8_t>(std::max(level, 1));
    return static_cast<uint8_t>(16 * ramp + level);
}

uint8_t dither(Ramp ramp, double level, int x, int y) {
    double base = std::floor(level);
    double frac = level - base;
    // Thresholds run from 1/32 to 31/32, so a whole level never dithers. Level 6.25 gives shade 7
    // on 4 of 16 pixels, shade 6 on the rest.
    double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
    return shade(ramp, static_cast<int>(base) + (frac > threshold ? 1 : 0));
}

Ramp rampOf(uint8_t index) { return static_cast<Ramp>(index / 16); }

int levelOf(uint8_t index) { return index % 16; }

uint8_t darker(uint8_t index, int steps) {
    // Without this the key would count as grey level 0 and turn into opaque black.
    if (index == kKey) return kKey;
    return shade(rampOf(index), levelOf(index) - steps);
}

}  // namespace pal

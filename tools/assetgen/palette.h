// The one 256-colour palette shared by every picture of the game.
//
// Entry 0 is the transparent key (magenta, used for nothing else), entry 1 is
// pure black, entries 2..15 run from dark grey to white, and the rest are
// fifteen ramps of sixteen shades each, darkest first.
#pragma once

#include <array>
#include <cstdint>

namespace pal {

enum Ramp {
    Grey,
    Sky,
    Leaf,
    Bark,
    Wood,
    Skin,
    Red,
    Gold,
    Blue,
    Earth,
    Grass,
    Dusk,
    Orange,
    Teal,
    Pink,
    Steel,
};

constexpr uint8_t kKey = 0;
constexpr uint8_t kBlack = 1;
constexpr uint8_t kWhite = 15;

struct Rgb {
    uint8_t r, g, b;
};

const std::array<Rgb, 256> &colours();

// Index of shade `level` (clamped to 0..15) of a ramp. Grey level 0 and 1 are
// both black; grey 15 is white.
uint8_t shade(Ramp ramp, int level);

// Shade for a fractional level, choosing between the two neighbours with a
// 4x4 ordered dither so gradients come out smooth on an 8-bit screen.
uint8_t dither(Ramp ramp, double level, int x, int y);

// The same colour `steps` shades darker (negative: lighter) within its ramp.
// The key stays the key.
uint8_t darker(uint8_t index, int steps);

Ramp rampOf(uint8_t index);
int levelOf(uint8_t index);

}  // namespace pal

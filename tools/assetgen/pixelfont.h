// The game's own small pixel fonts: a 5x7 alphabet for every text in the
// pictures and a bold 6x6 digit set for the score font.
#pragma once

#include <string>

#include "image.h"

// A one-bit picture of some text; true where ink is.
struct Mask {
    int w = 0, h = 0;
    std::vector<bool> bits;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && bits[size_t(y) * w + x]; }
};

// Renders text in the 5x7 font, each font pixel `scale` screen pixels wide
// and high, 1 font pixel between letters.
Mask textMask(const std::string &text, int scale = 1);
// One bold 6x6 digit.
Mask digitMask(int digit);
// The mask grown by `by` pixels in the eight directions (for outlines).
Mask grown(const Mask &m, int by);

// Draws the mask with its top-left at (x, y).
void stamp(Image &img, const Mask &m, int x, int y, const Paint &paint);

struct TextStyle {
    int scale = 1;
    Paint fill = Paint(uint8_t(15));
    int outlineWidth = 1;  // 0: none
    uint8_t outlineColour = 1;
    int shadow = 0;  // drop-shadow offset in pixels, 0: none
    uint8_t shadowColour = 1;
};

// Draws text with outline and shadow; returns its width (without outline).
int drawText(Image &img, const std::string &text, int x, int y, const TextStyle &style);
// The same, centred on centreX.
void drawTextCentred(Image &img, const std::string &text, int centreX, int y, const TextStyle &style);
int textWidth(const std::string &text, int scale = 1);

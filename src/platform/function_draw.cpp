// function_draw.cpp - the drawing every build shares, whichever backend
// holds the pictures (video_backend.h): numbers from a strip of digit
// glyphs, and the presentation of a finished frame.
#include "platform/function.h"
#include "platform/video_backend.h"

void BltNumericImage(int value, int digits, int x, int y, int slot, int sx, int sy, int w, int h) {
    if (digits < 1) return;
    // 64-bit, so that the most negative int and long fields stay defined.
    long long v = value < 0 ? -static_cast<long long>(value) : value;
    long long p = 1;
    for (int i = 1; i < digits && i < 19; i++) p *= 10;
    for (int i = 0; i < digits; i++) {
        long long d = p > 0 ? v / p : 0;
        v -= d * p;
        if (d > 9) d %= 10;  // more digits than places: show the last ones
        BltRect(slot, x, y, sx + w * static_cast<int>(d), sy, w, h);
        p /= 10;
        x += w;
    }
}

void BltNumericImage2(int value, int digits, int x, int y, int slot, int sx, int sy, int w, int h) {
    BltNumericImage(value, digits, x + (digits - 2) * w, y, slot, sx, sy, w, h);
}

void halt() {
    if (gameflag[GF_SCREEN_ZOOM] > 1) BltGSreface(gameflag[GF_SCREEN_ZOOM]);
    PresentScreen();
}

// window_scale.h - how much to enlarge the game's 320x240 window on a
// desktop of a given size.
#pragma once

// The largest whole factor at which the window, with room left for its
// title bar and a desktop panel, fits the desktop; never below 2, since the
// plain 320x240 window is too small to play on any desktop of today.
inline int WindowScale(int desktopW, int desktopH) {
    constexpr int kGameW = 320, kGameH = 240;
    constexpr int kFrameW = 16, kFrameH = 80;  // borders, title bar and a panel
    const int byWidth = (desktopW - kFrameW) / kGameW, byHeight = (desktopH - kFrameH) / kGameH;
    const int fit = byWidth < byHeight ? byWidth : byHeight;
    return fit > 2 ? fit : 2;
}

// A factor as the launcher takes KOVRIN_SCALE: a whole number from 1 to 99
// written without a sign or leading zeros; 0 for anything else (NULL too).
inline int ScaleFactor(const char *text) {
    if (text == nullptr || text[0] < '1' || text[0] > '9') return 0;
    int value = 0;
    for (const char *c = text; *c != '\0'; c++) {
        if (*c < '0' || *c > '9' || c - text >= 2) return 0;
        value = value * 10 + (*c - '0');
    }
    return value;
}

// The factor a player asked for (KOVRIN_SCALE), made no larger than the
// largest at which the window itself is no larger than the desktop: a
// window larger than the screen cannot be seen whole, nor moved, and SDL
// refuses or cuts the largest. A desktop of unknown size (0) keeps the
// factor asked; the result is never below 1.
inline int FittingScale(int asked, int desktopW, int desktopH) {
    constexpr int kGameW = 320, kGameH = 240;
    if (desktopW <= 0 || desktopH <= 0) return asked;
    const int byWidth = desktopW / kGameW, byHeight = desktopH / kGameH;
    int fit = byWidth < byHeight ? byWidth : byHeight;
    if (fit < 1) fit = 1;
    return asked < fit ? asked : fit;
}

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

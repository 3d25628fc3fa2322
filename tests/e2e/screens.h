// screens.h - what the game's screens look like, told from a capture of its
// window and the pictures of the run tree.
#pragma once

#include "desktop.h"

namespace e2e {

// Menu entries of the title and where their underline is drawn.
inline constexpr int kUnderlineX[3] = {66, 145, 224};
inline constexpr int kUnderlineY = 188;

inline bool ShowsLogo(const Shot &s, const RunTreePictures &p) { return s.ShowsWhole(p.logo); }

// The title picture with the underline under `entry` (0 new game, 1 stage
// select, 2 quit) and under no other entry.
inline bool ShowsTitle(const Shot &s, const RunTreePictures &p, int entry) {
    if (!s.ShowsWhole(p.title)) return false;
    for (int i = 0; i < 3; ++i)
        if (s.Shows(p.underline, 0, 0, 32, 4, kUnderlineX[i], kUnderlineY) != (i == entry)) return false;
    return true;
}

inline bool ShowsStageSelect(const Shot &s, const RunTreePictures &p) { return s.ShowsWhole(p.stageSelect); }

// The play screen: the score and time labels of the sprite sheet in place.
inline bool ShowsPlay(const Shot &s, const RunTreePictures &p) {
    return s.Shows(p.sprites, 0, 160, 96, 32, 0, 0) && s.Shows(p.sprites, 0, 192, 96, 32, 0, 32);
}

// The score of the play screen: 9 digits from x 120, y 10, over the
// background; -1 when unreadable (a pop-up may fly across it).
inline long PlayScore(const Shot &s, const RunTreePictures &p) {
    return s.ReadNumber(p.font, p.background, 120, 10, 9);
}
// Whole seconds left: 2 digits from x 150, y 42.
inline long PlaySeconds(const Shot &s, const RunTreePictures &p) {
    return s.ReadNumber(p.font, p.background, 150, 42, 2);
}

// A cue: the alert figure and the log waiting on the block.
inline bool ShowsCue(const Shot &s, const RunTreePictures &p) {
    return s.Shows(p.sprites, 160, 96, 64, 64, 80, 132) && s.Shows(p.sprites, 0, 32, 32, 32, 150, 164);
}
inline bool ShowsWaitingFigure(const Shot &s, const RunTreePictures &p) {
    return s.Shows(p.sprites, 96, 96, 64, 64, 80, 132);
}
// The character's upper body, in the swing pose or the ready pose (the
// lower body may lie under the log or the pieces).
inline bool ShowsSwing(const Shot &s, const RunTreePictures &p) {
    return s.Shows(p.sprites, 192, 0, 64, 50, 150, 100);
}
inline bool ShowsReady(const Shot &s, const RunTreePictures &p) {
    return s.Shows(p.sprites, 128, 0, 64, 50, 150, 100);
}

// The results picture, with the final score: 8 digits from x 190, y 70.
inline bool ShowsResults(const Shot &s, const RunTreePictures &p) {
    return s.Shows(p.results, 0, 0, kGameW, 70, 0, 0) &&
           s.Shows(p.results, 0, 78, kGameW, kGameH - 78, 0, 78);
}
inline long ResultsScore(const Shot &s, const RunTreePictures &p) {
    return s.ReadNumber(p.font, p.results, 190, 70, 8);
}

}  // namespace e2e

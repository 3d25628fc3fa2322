// The seven music pieces.
#pragma once

#include <vector>

struct StereoTrack {
    std::vector<float> left, right;
};

constexpr int kMusicCount = 7;

// Renders piece n (1..7, the number of its file "sound/bgm/0n.ogg"): a whole
// number of bars whose ringing tails are folded back onto the start, so the
// piece loops without a seam.
StereoTrack renderMusic(int n);

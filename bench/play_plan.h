// play_plan.h - the benchmarks' play: a hit after every cue. The push acts
// this many frames after the cue, in turn; the next cue sounds 121 frames
// after the push (the stage's timing rule).
#pragma once

#include <vector>

namespace bench {

// Play frames (1 to playFrames) in which a push acts.
inline std::vector<int> HitEveryCue(int playFrames) {
    static constexpr int kDelays[] = {0, 3, 8, 15, 30, 45};
    std::vector<int> pushes;
    int cue = 121;
    for (int k = 0; cue + kDelays[k % 6] <= playFrames; k++) {
        const int push = cue + kDelays[k % 6];
        pushes.push_back(push);
        cue = push + 121;
    }
    return pushes;
}

}  // namespace bench

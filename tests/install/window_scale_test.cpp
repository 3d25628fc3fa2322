// window_scale_test.cpp - the launcher's enlargement for common desktops.
#include <gtest/gtest.h>

#include "window_scale.h"

namespace {

struct Desktop {
    int w, h, scale;
};

TEST(WindowScale, LargestWholeFactorThatFitsWithRoomForTheFrameAtLeastTwo) {
    const Desktop desktops[] = {
        {1920, 1080, 4},  // 1280x960 leaves 120 rows for a title bar and a panel
        {1280, 1024, 3},  // 1280 wide would leave no room for the borders
        {1280, 800, 3},   // 720 rows: exactly room for the frame
        {1366, 768, 2},   // 720 rows would cover the panel
        {1280, 720, 2},  {2560, 1440, 5},
        {3840, 2160, 8}, {640, 480, 2},  // too small for 2 with its frame: 2 all the same
        {0, 0, 2},                       // unknown
    };
    for (const Desktop &d : desktops) EXPECT_EQ(WindowScale(d.w, d.h), d.scale) << d.w << "x" << d.h;
}

// A factor asked for stays, unless its window would be larger than the
// desktop: then the largest whose window is no larger, at least 1.
TEST(WindowScale, AskedFactorIsKeptUntilTheWindowWouldNotFitTheDesktop) {
    struct Asked {
        int asked, w, h, scale;
    } cases[] = {
        {60, 1280, 1024, 4},  // 1280x960: the width decides
        {5, 1920, 1080, 4},   // 1600x1200 is taller than the desktop
        {4, 1920, 1080, 4},   // as asked, even with no room left for a panel
        {3, 1366, 768, 3},    // larger than the launcher's own choice, but it fits
        {99, 3840, 2160, 9}, {1, 1280, 1024, 1},
        {7, 1600, 1200, 5},  {2, 320, 240, 1},  // only the plain screen fits
        {3, 200, 100, 1},                       // not even that: never below 1
        {60, 0, 0, 60},                         // unknown: as asked
    };
    for (const Asked &c : cases)
        EXPECT_EQ(FittingScale(c.asked, c.w, c.h), c.scale) << c.asked << " on " << c.w << "x" << c.h;
}

// KOVRIN_SCALE as the launcher takes it; anything else is 0.
TEST(WindowScale, FactorIsAWholeNumberFromOneTo99) {
    const struct {
        const char *text;
        int value;
    } cases[] = {{"1", 1},  {"9", 9},   {"10", 10}, {"99", 99}, {nullptr, 0}, {"", 0},   {"0", 0},
                 {"03", 0}, {"100", 0}, {"-1", 0},  {"+2", 0},  {"2x", 0},    {" 2", 0}, {"2 ", 0}};
    for (const auto &c : cases) EXPECT_EQ(ScaleFactor(c.text), c.value) << (c.text ? c.text : "(none)");
}

}  // namespace

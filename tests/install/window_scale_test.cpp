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

}  // namespace

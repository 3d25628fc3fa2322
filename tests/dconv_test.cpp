// dconv_test.cpp - the integer arctangent and its table.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/dconv.h"

TEST(AtanTable, EveryEntryIsTheFloorOfItsAngle) {
    const long double pi = std::acos(-1.0L);
    for (int i = 0; i < ATAN_TABLE_SIZE; i++) {
        const long double angle = 32768.0L / pi * std::atan(static_cast<long double>(i) / 1024.0L);
        // Entries 0 and 1024 are whole numbers (0 and 8192); every other one
        // lies at least 0.0006 from one, so the small nudge only rescues the
        // rounding of those two.
        const long expected = static_cast<long>(std::floor(angle + 1e-9L));
        EXPECT_EQ(AtanTable[i], expected) << "entry " << i;
    }
    EXPECT_EQ(AtanTable[0], 0);
    EXPECT_EQ(AtanTable[1], 10);
    EXPECT_EQ(AtanTable[1024], 8192);
}

TEST(AtanTable, RisesWithoutFallingBack) {
    for (int i = 1; i < ATAN_TABLE_SIZE; i++) EXPECT_LE(AtanTable[i - 1], AtanTable[i]) << "entry " << i;
}

enum class AtanFn { Sub, Full, Tan2 };

struct AtanCase {
    AtanFn fn;
    int x, y;
    int expected;
};

static int Call(const AtanCase &c) {
    switch (c.fn) {
        case AtanFn::Sub:
            return MOTatanSub(c.x, c.y);
        case AtanFn::Full:
            return MOTatan(c.x, c.y);
        case AtanFn::Tan2:
            return funcTan2(c.x, c.y);
    }
    return 0;
}

TEST(Atan, EdgeCases) {
    const AtanCase cases[] = {
        // Dead zone: x within 255 of 0 gives 0 whatever y is.
        {AtanFn::Sub, 0, 0, 0},
        {AtanFn::Sub, 255, 100000, 0},
        {AtanFn::Sub, -255, -7, 0},
        // y = 0 outside the dead zone: a quarter turn.
        {AtanFn::Sub, 256, 0, 16384},
        {AtanFn::Sub, -100000, 0, 16384},
        // Equal sides: an eighth of a turn.
        {AtanFn::Sub, 256, 256, 8192},
        {AtanFn::Sub, -512, 512, 8192},
        // Steep and flat vectors read the table from both ends.
        {AtanFn::Sub, 256, 1024 * 256, AtanTable[1]},
        {AtanFn::Sub, 1024 * 256, 256, 16384 - AtanTable[1]},
        {AtanFn::Sub, 256 * 3, 256 * 4, AtanTable[768]},
        {AtanFn::Sub, 256 * 4, -256 * 3, 16384 - AtanTable[768]},
        // The full turn.
        {AtanFn::Full, 0, 0, -32768},
        {AtanFn::Full, 256, 0, 16384},
        {AtanFn::Full, 0, 256, -32768},
        {AtanFn::Full, 256, 256, 24576},
        {AtanFn::Full, 0, -256, 0},
        {AtanFn::Full, -256, 0, -16384},
        {AtanFn::Full, 256, -256, 8192},
        {AtanFn::Full, -256, -256, -8192},
        {AtanFn::Full, -256, 256, -24576},
        {AtanFn::Tan2, 0, 0, -32768},
        {AtanFn::Tan2, 1, 1, 8192},
        {AtanFn::Tan2, 1, 0, 16384},
        {AtanFn::Tan2, -1, -1, -24576},
    };
    for (const AtanCase &c : cases) {
        EXPECT_EQ(Call(c), c.expected)
            << "fn " << static_cast<int>(c.fn) << " (" << c.x << ", " << c.y << ")";
    }
}

// Sides that are not multiples of 256 once pointed past the table's end
// (511 by 510 asked for entry 2040). Now every input stays inside the table
// and gives the angle of the vector from the y axis, to within the table's
// step of about 10 units.
TEST(Atan, SidesOffTheGridStayInsideTheTable) {
    const long double pi = std::acos(-1.0L);
    const int sides[] = {256, 257, 300, 510, 511, 777, 1000, 4095, 65535, 1000003, INT_MAX - 1, INT_MAX};
    for (int ax : sides) {
        for (int ay : sides) {
            const double truth =
                static_cast<double>(32768.0L / pi * std::atan2(static_cast<long double>(ax), ay));
            for (int sx : {1, -1}) {
                for (int sy : {1, -1}) {
                    const int r = MOTatanSub(sx * ax, sy * ay);
                    EXPECT_GE(r, 0);
                    EXPECT_LE(r, 16384);
                    EXPECT_NEAR(r, truth, 12.0) << "(" << sx * ax << ", " << sy * ay << ")";
                }
            }
        }
    }
    // The most negative int has no positive twin in int.
    EXPECT_EQ(MOTatanSub(INT_MIN, INT_MIN), 8192);
    EXPECT_EQ(MOTatanSub(INT_MIN, 256), 16384 - AtanTable[0]);
    EXPECT_EQ(MOTatanSub(-256, INT_MIN), AtanTable[0]);
}

// On the 256 grid the result is the one the table gives for
// 4 * small / (large / 256).
TEST(Atan, GridInputsKeepTheirTableEntry) {
    for (int a = 1; a <= 40; a++) {
        for (int b = 0; b <= 40; b++) {
            const int x = 256 * a, y = 256 * b;
            const int expected =
                a > b ? 16384 - AtanTable[(4 * y) / (x / 256)] : AtanTable[(4 * x) / (y / 256)];
            if (b == 0) {
                EXPECT_EQ(MOTatanSub(x, y), 16384);
            } else {
                EXPECT_EQ(MOTatanSub(x, y), expected) << a << " " << b;
                EXPECT_EQ(MOTatanSub(-x, -y), expected) << a << " " << b;
            }
        }
    }
}

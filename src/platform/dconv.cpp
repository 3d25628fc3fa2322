// dconv.cpp - integer arctangent on a 1025-entry table.
//
// The table is computed by the compiler: entry i is the angle whose tangent
// is i / 1024, in units of 1/65536 of a turn, rounded down. The nearest any
// entry from 1 to 1023 comes to a whole number is about 0.0007, far above
// the error of the long double sums below, and entries 0 and 1024 are exact
// by construction.
#include "platform/dconv.h"

#include <array>
#include <cstddef>

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kQuarterPi = kPi / 4;

// atan(u) for |u| <= 0.42 by its power series; 40 terms reach far below
// long double precision there.
constexpr long double AtanSeries(long double u) {
    const long double u2 = u * u;
    long double power = u;
    long double sum = 0;
    for (int k = 0; k < 40; k++) {
        const long double term = power / (2 * k + 1);
        sum += (k % 2 == 0) ? term : -term;
        power *= u2;
    }
    return sum;
}

// Entry i: atan(i / 1024) in eighths of a turn (pi/4) times 8192, rounded
// down. Above tan(pi/8) the series runs on (t - 1) / (t + 1), since there
// atan(t) = pi/4 + atan((t - 1) / (t + 1)).
constexpr unsigned short AtanEntry(int i) {
    const long double t = static_cast<long double>(i) / 1024;
    const long double eighth_turns =
        t > 0.41421356L ? 1 + AtanSeries((t - 1) / (t + 1)) / kQuarterPi : AtanSeries(t) / kQuarterPi;
    return static_cast<unsigned short>(static_cast<long long>(8192 * eighth_turns));
}

}  // namespace

// Built by the compiler from the formula.
constexpr std::array<unsigned short, ATAN_TABLE_SIZE> MakeAtanTable() {
    std::array<unsigned short, ATAN_TABLE_SIZE> table{};
    for (int i = 0; i < ATAN_TABLE_SIZE; i++) table[i] = AtanEntry(i);
    return table;
}

constexpr std::array<unsigned short, ATAN_TABLE_SIZE> AtanTable = MakeAtanTable();

static_assert(AtanTable[0] == 0 && AtanTable[1] == 10 && AtanTable[1024] == 8192);

short MOTatanSub(int x, int y) {
    if (x >= -255 && x <= 255) return 0;
    if (y == 0) return 16384;
    const long long ax = x < 0 ? -static_cast<long long>(x) : x;
    const long long ay = y < 0 ? -static_cast<long long>(y) : y;
    // The index is 1024 times the smaller over the larger side, so it never
    // leaves the table. For sides that are multiples of 256 this is the same
    // number as 4 * small / (large / 256).
    if (ax > ay) return static_cast<short>(16384 - AtanTable[static_cast<std::size_t>(1024 * ay / ax)]);
    return static_cast<short>(AtanTable[static_cast<std::size_t>(1024 * ax / ay)]);
}

short MOTatan(int x, int y) {
    const int r = MOTatanSub(x, y);
    if (x >= 0 && y >= 0) return static_cast<short>(-32768 - r);
    if (x < 0 && y >= 0) return static_cast<short>(r - 32768);
    if (x >= 0) return static_cast<short>(r);
    return static_cast<short>(-r);
}

short funcTan2(int x, int y) { return MOTatan(x * 256, -(y * 256)); }

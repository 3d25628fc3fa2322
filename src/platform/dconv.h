// dconv.h - integer arctangent on a 1025-entry table. A full turn is 65536
// units; results are signed 16-bit angles.
#pragma once

#include <array>

inline constexpr int ATAN_TABLE_SIZE = 1025;
// Entry i is floor(32768 / pi * atan(i / 1024)).
extern const std::array<unsigned short, ATAN_TABLE_SIZE> AtanTable;

// Angle of (|x|, |y|) from the y axis, 0 to 16384; 0 for |x| < 256 and 16384
// for y == 0.
short MOTatanSub(int x, int y);
// Direction of (x, y) from the negative y axis, positive towards +x.
short MOTatan(int x, int y);
// MOTatan of (x * 256, -(y * 256)): the direction from the positive y axis.
short funcTan2(int x, int y);

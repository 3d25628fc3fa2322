// default_keys.h - the key words 0 to 11 a first start stores, written out
// here rather than taken from the game, so a wrong default cannot pass.
#pragma once

inline constexpr int kDesktopDefaultKeys[12] = {0, 4, 2, 6, 12, 15, 14, 13, 10, 11, 8, 9};
inline constexpr int kHandheldDefaultKeys[12] = {0, 4, 2, 6, 13, 15, 12, 14, 10, 11, 8, 9};

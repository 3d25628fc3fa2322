// variant.h - the few ways the handheld program differs from the desktop one.
// One compile definition, KOVRIN_GP2X, picks the handheld column; every
// difference between the two programs is named here and nowhere else.
#pragma once

#ifdef KOVRIN_GP2X
inline constexpr bool kHandheld = true;
#else
inline constexpr bool kHandheld = false;
#endif

// Logical key code that confirms in menus (Z / joystick 0 on the desktop,
// button B on the handheld). Cancel is code 15 on both.
inline constexpr int kConfirmKeyCode = kHandheld ? 13 : 12;
inline constexpr int kCancelKeyCode = 15;

// Default key assignment, settings words 0 to 11.
inline constexpr int kDefaultKeys[12] = {
    0, 4, 2, 6, kHandheld ? 13 : 12, 15, kHandheld ? 12 : 14, kHandheld ? 14 : 13, 10, 11, 8, 9,
};

// Mixer buffer in sample frames: the handheld wants low latency.
inline constexpr int kAudioBufferFrames = kHandheld ? 128 : 4096;

// The handheld's SD card is flushed after every file the game touches.
inline constexpr bool kSyncFiles = kHandheld;

// At exit the handheld hands the console back to its menu program.
inline constexpr bool kExecMenuAtExit = kHandheld;

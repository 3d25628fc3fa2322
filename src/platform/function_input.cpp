// function_input.cpp - input folded into twenty logical key codes, frame
// pacing with the play-time clock, and the system keys.
#include <algorithm>

#include "audio/util_snd.h"
#include "common/scene_id.h"
#include "platform/function.h"
#include "platform/sys.h"
#include "platform/variant.h"

Uint8 *keys = nullptr;
SDL_Joystick *joys = nullptr;
SDL_Event event;

// The three key tables lie side by side in this order, so that a code read
// one past the end of a table finds its neighbour's first entry, which the
// input tests hold, rather than padding that happens to be zero.
static int key_tables[3][KEY_CODE_MAX];
static int (&key_eventPush)[KEY_CODE_MAX] = key_tables[0];
static int (&key_eventPress)[KEY_CODE_MAX] = key_tables[1];
static int (&key_eventPress_old)[KEY_CODE_MAX] = key_tables[2];

static Uint32 prvTickCount = 0;  // ticks at the end of the previous FPSWait
static Uint32 nowTick = 0;

static constexpr Uint32 kFrameMs = 16;
static constexpr int kMaxPlayHours = 999;

void FoldDesktopInput(const PadSample &in, int press[KEY_CODE_MAX]) {
    for (int i = 0; i < KEY_CODE_MAX; i++) press[i] = 0;
    if (in.up) press[0] = 1;
    if (in.left) press[2] = 1;
    if (in.down) press[4] = 1;
    if (in.right) press[6] = 1;
    // Joystick buttons 0 to 9 in the handheld's numbering of the same roles.
    static constexpr int kButtonCode[10] = {12, 15, 14, 13, 11, 10, 17, 16, 9, 8};
    for (int b = 0; b < 10; b++) {
        if (in.button[b]) press[kButtonCode[b]] = 1;
    }
    if (in.escape) press[KEY_CODE_ESCAPE] = 1;
}

void FoldHandheldInput(const PadSample &in, int press[KEY_CODE_MAX]) {
    for (int i = 0; i < KEY_CODE_MAX; i++) press[i] = 0;
    // The stick's eight buttons, clockwise from up; a diagonal holds both
    // of its directions.
    static constexpr int kStick[8][2] = {{0, 0}, {0, 2}, {2, 2}, {2, 4}, {4, 4}, {4, 6}, {6, 6}, {6, 0}};
    for (int b = 0; b < 8; b++) {
        if (!in.button[b]) continue;
        press[kStick[b][0]] = 1;
        press[kStick[b][1]] = 1;
    }
    for (int b = 8; b <= 18; b++) {
        if (in.button[b]) press[b] = 1;
    }
}

static bool KeyHeld(SDLKey k) { return keys != nullptr && keys[k] == 1; }

// Each program calls only its own sampler.
[[maybe_unused]] static PadSample SampleDesktop() {
    PadSample in = {};
    keys = SysGetKeyState();
    int ax = 0, ay = 0;
    Uint8 hat = SDL_HAT_CENTERED;
    if (joys != nullptr) {
        ax = SysJoystickAxis(joys, 0);
        ay = SysJoystickAxis(joys, 1);
        // Most pads report their direction buttons as hat 0: they move as
        // the stick and the arrow keys do.
        hat = SysJoystickHat(joys, 0);
    }
    in.right = KeyHeld(SDLK_RIGHT) || KeyHeld(SDLK_KP6) || AxisAbove(ax) || (hat & SDL_HAT_RIGHT) != 0;
    in.left = KeyHeld(SDLK_LEFT) || KeyHeld(SDLK_KP4) || AxisBelow(ax) || (hat & SDL_HAT_LEFT) != 0;
    in.down = KeyHeld(SDLK_DOWN) || KeyHeld(SDLK_KP2) || AxisAbove(ay) || (hat & SDL_HAT_DOWN) != 0;
    in.up = KeyHeld(SDLK_UP) || KeyHeld(SDLK_KP8) || AxisBelow(ay) || (hat & SDL_HAT_UP) != 0;
    if (joys != nullptr) {
        for (int b = 0; b < 10; b++) in.button[b] = SysJoystickButton(joys, b) != 0;
    }
    in.button[0] = in.button[0] || KeyHeld(SDLK_z);
    in.button[1] = in.button[1] || KeyHeld(SDLK_x);
    in.button[2] = in.button[2] || KeyHeld(SDLK_c);
    in.escape = keys != nullptr && keys[SDLK_ESCAPE] != 0;
    return in;
}

[[maybe_unused]] static PadSample SampleHandheld() {
    PadSample in = {};
    if (joys != nullptr) {
        for (int b = 0; b <= 18; b++) in.button[b] = SysJoystickButton(joys, b) != 0;
    }
    return in;
}

void KeyInput() {
    if constexpr (kHandheld) {
        FoldHandheldInput(SampleHandheld(), key_eventPress);
    } else {
        FoldDesktopInput(SampleDesktop(), key_eventPress);
    }
    for (int i = 0; i < KEY_CODE_MAX; i++) {
        key_eventPush[i] = (key_eventPress_old[i] == 0 && key_eventPress[i] != 0) ? 1 : 0;
        key_eventPress_old[i] = key_eventPress[i];
    }
}

// Codes from an edited settings file may lie outside 0 to 19: never held.
static bool ValidCode(int code) { return code >= 0 && code < KEY_CODE_MAX; }

int IsPushKey(int code) { return ValidCode(code) && key_eventPush[code] == 1 ? 1 : 0; }

int IsPressKey(int code) { return ValidCode(code) && key_eventPress[code] == 1 ? 1 : 0; }

int IsPushOKKey() { return IsPushKey(kConfirmKeyCode); }

int IsPushCancelKey() { return IsPushKey(kCancelKeyCode); }

int initPAD() {
    joys = nullptr;
    if (SysJoystickInit() != 0) return 0;
    joys = SysJoystickOpen();
    return 1;
}

void closePAD() {
    SysJoystickClose(joys);
    joys = nullptr;
}

void KeyInit() {
    for (int i = 0; i < KEY_CODE_MAX; i++) {
        key_eventPress[i] = 0;
        key_eventPress_old[i] = 0;
        key_eventPush[i] = 0;
    }
    initPAD();
}

void FunctionInit() {
    prvTickCount = 0;
    event = SDL_Event{};  // no event taken yet
    // The palette image loaded before this is not used again.
    ReleaseAllBitmaps();
    KeyInit();
    soundInitBuffer();
}

// Counts one up; from 59 on (an edited file may hold anything, up to
// INT_MAX) it turns over to 0 and carries. Compared before the step, so the
// count never overflows.
static bool CountSixty(int &count) {
    if (count < 59) {
        count++;
        return false;
    }
    count = 0;
    return true;
}

static void AdvancePlayClock() {
    if (!CountSixty(gameflag[GF_PLAY_FRAMES])) return;
    if (!CountSixty(gameflag[GF_PLAY_SECONDS])) return;
    if (!CountSixty(gameflag[GF_PLAY_MINUTES])) return;
    if (gameflag[GF_PLAY_HOURS] < kMaxPlayHours) gameflag[GF_PLAY_HOURS]++;
}

void FPSWait() {
    SysPollEvent(&event);  // the frame's events, a quit request first; also refreshes key and pad state
    nowTick = SysGetTicks();
    // A frame shorter than 16 ms waits out the rest; a longer one is not
    // made up later.
    if (static_cast<Sint32>(nowTick - prvTickCount) / static_cast<Sint32>(kFrameMs) < 1) {
        SysDelay(prvTickCount + kFrameMs - nowTick);
    }
    prvTickCount = SysGetTicks();
    AdvancePlayClock();
}

static bool QuitRequested() {
    if constexpr (kHandheld) {
        return IsPressKey(8) && IsPressKey(10) && IsPressKey(11);  // START + L + R
    } else {
        return event.type == SDL_QUIT || IsPressKey(KEY_CODE_ESCAPE);
    }
}

int system_keys() {
    int result = 1;
    if (QuitRequested()) {
        g_scene = SCENE_QUIT;
        result = 0;
    }
    if (IsPushKey(KEY_CODE_VOLUME_UP)) {
        // Clamped before the step, so an edited settings value cannot overflow.
        gameflag[GF_VOLUME] = std::min(gameflag[GF_VOLUME], 118) + 10;
        Set_Volume(gameflag[GF_VOLUME]);
    }
    if (IsPushKey(KEY_CODE_VOLUME_DOWN)) {
        gameflag[GF_VOLUME] = std::max(gameflag[GF_VOLUME], 10) - 10;
        Set_Volume(gameflag[GF_VOLUME]);
    }
    return result;
}

int Set_Volume(int v) {
    soundSetVolumeBgm(v);
    soundSetVolumeAll(v);
    return 0;
}

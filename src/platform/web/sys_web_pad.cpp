// sys_web_pad.cpp - the joystick part of the seam of sys.h in the browser,
// on emscripten's SDL joystick calls (in place of sys_joystick.cpp).
//
// A browser reveals a gamepad to the page only once one of its buttons is
// pressed while the page is open, often after the game has started, and a
// pad may be unplugged and plugged in again. So the joystick the game opens
// here is always there: a handle of this module, behind which the seam
// opens whichever pad the browser reveals, each frame while none is open
// (WebPadFrame), and lets go of one that is gone. With no pad, its axes
// are 0 and its buttons up, which the game reads as nothing held.
//
// The pad is read when the frame's events are pumped, as SDL on the desktop
// updates its joysticks then: a button pressed during a frame counts from
// the same frame as a key pressed then.
//
// The browser's standard gamepad layout numbers the buttons as the desktop
// program's joystick does: 0 the bottom face button (the Z key's role:
// swing, confirm), 1 the right one (X: cancel), 2 the left one (C), 6 and 7
// the triggers (volume down and up). The stick gives axes 0 and 1; the
// cross (standard buttons 12 to 15: up, down, left, right) drives the same
// axes to their ends.
#include "platform/web/sys_web_pad.h"

#include "platform/sys.h"

extern "C" {
// library_kovrin.js
int kovrin_web_pad_find();
int kovrin_web_pad_connected(int index);
}

namespace {

SDL_Joystick *pad = nullptr;  // the browser's pad, or none
int padIndex = -1;            // its place in navigator.getGamepads()
int handle = 0;               // what the game holds: its address

constexpr int kCrossUp = 12;
constexpr int kCrossDown = 13;
constexpr int kCrossLeft = 14;
constexpr int kCrossRight = 15;

constexpr int kAxes = 2;      // the stick's, which the game reads
constexpr int kButtons = 20;  // more than either program reads
Sint16 axes[kAxes];
Uint8 buttons[kButtons];

void LetGo() {
    if (pad != nullptr) SDL_JoystickClose(pad);
    pad = nullptr;
    padIndex = -1;
}

// The stick's axis, or the cross's ends on it.
Sint16 ReadAxis(int axis) {
    if (SDL_JoystickGetButton(pad, axis == 0 ? kCrossLeft : kCrossUp)) return -32768;
    if (SDL_JoystickGetButton(pad, axis == 0 ? kCrossRight : kCrossDown)) return 32767;
    return SDL_JoystickGetAxis(pad, axis);
}

}  // namespace

void WebPadFrame() {
    if (pad != nullptr && !kovrin_web_pad_connected(padIndex)) LetGo();
    if (pad == nullptr) {
        const int index = kovrin_web_pad_find();
        if (index >= 0) pad = SDL_JoystickOpen(index);
        if (pad != nullptr) {
            padIndex = index;
            // The game reads the pad's state each frame; the emulation's
            // joystick events would only pile up in the queue.
            SDL_JoystickEventState(SDL_IGNORE);
        }
    }
    for (int a = 0; a < kAxes; a++) axes[a] = pad != nullptr ? ReadAxis(a) : 0;
    for (int b = 0; b < kButtons; b++) buttons[b] = pad != nullptr ? SDL_JoystickGetButton(pad, b) : 0;
}

int SysJoystickInit() { return SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0 ? -1 : 0; }

SDL_Joystick *SysJoystickOpen() {
    WebPadFrame();
    return reinterpret_cast<SDL_Joystick *>(&handle);
}

void SysJoystickClose(SDL_Joystick *) { LetGo(); }

Sint16 SysJoystickAxis(SDL_Joystick *, int axis) { return axis >= 0 && axis < kAxes ? axes[axis] : 0; }

Uint8 SysJoystickButton(SDL_Joystick *, int button) {
    return button >= 0 && button < kButtons ? buttons[button] : 0;
}

// The browser's pads have no hat: their cross drives axes 0 and 1 (above).
Uint8 SysJoystickHat(SDL_Joystick *, int) { return SDL_HAT_CENTERED; }

// sys_joystick.cpp - the joystick part of the seam of sys.h, on SDL's own
// joystick calls; the desktop programs and the browser share it.
#include "platform/sys.h"

int SysJoystickInit() { return SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0 ? -1 : 0; }

SDL_Joystick *SysJoystickOpen() {
    if (SDL_NumJoysticks() < 1) return nullptr;
    SDL_Joystick *joy = SDL_JoystickOpen(0);
    SDL_JoystickEventState(SDL_ENABLE);
    return joy;
}

void SysJoystickClose(SDL_Joystick *joy) {
    if (joy != nullptr && SDL_JoystickOpened(0)) SDL_JoystickClose(joy);
}

Sint16 SysJoystickAxis(SDL_Joystick *joy, int axis) { return SDL_JoystickGetAxis(joy, axis); }

Uint8 SysJoystickButton(SDL_Joystick *joy, int button) { return SDL_JoystickGetButton(joy, button); }

// Asked only of a hat the joystick has: SDL would note an error every frame.
Uint8 SysJoystickHat(SDL_Joystick *joy, int hat) {
    return hat >= 0 && hat < SDL_JoystickNumHats(joy) ? SDL_JoystickGetHat(joy, hat) : SDL_HAT_CENTERED;
}

// sys.h - the narrow seam between the game and the machine: time, raw input,
// file flushing and the hand-over at exit. The programs link sys_sdl.cpp,
// which calls SDL and the C library directly; the test build links a
// scripted replacement with a virtual clock instead.
#pragma once

#include <SDL.h>
#include <cstddef>
#include <cstdio>

// Milliseconds since SDL started (SDL_GetTicks).
Uint32 SysGetTicks();
// Sleeps for ms milliseconds (SDL_Delay).
void SysDelay(Uint32 ms);
// Takes one event from SDL's queue, pumping events first; 1 when one was
// taken (SDL_PollEvent).
int SysPollEvent(SDL_Event *event);
// SDL's keyboard state array, indexed by SDLK_ codes (SDL_GetKeyState).
Uint8 *SysGetKeyState();

// Starts SDL's joystick subsystem; 0 on success, -1 on failure.
int SysJoystickInit();
// Opens joystick device 0 with its events enabled, or returns NULL when
// there is none.
SDL_Joystick *SysJoystickOpen();
// Closes joy if device 0 is open.
void SysJoystickClose(SDL_Joystick *joy);
Sint16 SysJoystickAxis(SDL_Joystick *joy, int axis);
Uint8 SysJoystickButton(SDL_Joystick *joy, int button);

// fwrite; the one place a save's bytes go to disk, so tests can make it fail.
size_t SysWrite(const void *data, size_t size, FILE *file);
// Flushes the file systems (sync).
void SysSync();
// Changes to /usr/gp2x and replaces the process with the console's menu
// program; returns only when that fails.
void SysExecMenu();

// sys.h - the narrow seam between the game and the machine: time, raw input,
// file flushing and the hand-over at exit. Each machine has its folder
// (posix/ for the desktop and handheld programs, web/ for the browser),
// picked by the build (cmake/machine.cmake); the test build links a
// scripted replacement with a virtual clock instead (tests/support/).
#pragma once

#include <SDL.h>
#include <cstddef>
#include <cstdio>

// Whether the video SDL_Init started shows the screen to the player: 1, or
// 0 with SDL's error saying why, when it is a driver that shows nothing
// (the one the SDL 1.2 built on SDL 2 falls back to with no display) that
// SDL_VIDEODRIVER did not name. Asked before the screen is opened.
int SysVideoShown();

// Milliseconds since SDL started (SDL_GetTicks).
Uint32 SysGetTicks();
// Sleeps for ms milliseconds (SDL_Delay).
void SysDelay(Uint32 ms);
// Called once a frame: pumps SDL's events and takes every one waiting in its
// queue; 1 when any was taken. *event is the quit request when one was among
// them, else the first taken. The game reads keys and pads from SDL's state
// arrays, not from events, but a queue left to fill up (pointer motion, a
// pad's axes) would drop the window's close request or a SIGTERM for good.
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
// Hat (direction buttons) `hat` of joy as SDL_HAT_ bits; SDL_HAT_CENTERED when
// the joystick has no such hat.
Uint8 SysJoystickHat(SDL_Joystick *joy, int hat);

// fwrite; the one place a save's bytes go to disk, so tests can make it fail.
size_t SysWrite(const void *data, size_t size, FILE *file);
// Pushes file's buffered bytes to the system and asks it to put them on the
// disk (fflush, then fsync); 0, or -1 when either fails.
int SysFlushFile(FILE *file);
// Puts the file at from in the place of to in one step, replacing to if it
// exists (rename); 0, or -1 with both left as they were.
int SysReplaceFile(const char *from, const char *to);
// Flushes the file systems (sync).
void SysSync();
// Changes to /usr/gp2x and replaces the process with the console's menu
// program; returns only when that fails.
void SysExecMenu();

// init.h - start-up and shutdown of the program.
#pragma once

// The game's entry: opens the screen, starts every subsystem, runs the
// scenes and shuts down. 0 after a normal run, 1 when SDL or the video mode
// cannot be started. Any argument asks for full screen. C linkage, as SDL's
// main glue (where there is one) calls it and some SDL headers declare it.
extern "C" int SDL_main(int argc, char **argv);
// Starts SDL's video and opens the 320 by 240, 8-bit screen (full screen
// when argc says there is an argument) with the game's palette. 0, or 1 when
// SDL or the video mode cannot be started.
int OpenScreen(int argc);
// Sets the first scene, loads the settings and every sound, applies the volume.
void main_init();
// Stops and frees sound, saves the settings, closes the joystick and quits
// SDL; the handheld program then starts the console's menu program.
void ExitProgram();

// main.cpp - the process entry. Where SDL renames main to SDL_main (Windows,
// macOS) its own glue builds argc/argv and calls the game; everywhere else
// the process starts here.
#include <SDL.h>

#include "shell/init.h"

#ifndef main
int main(int argc, char **argv) { return SDL_main(argc, argv); }
#endif

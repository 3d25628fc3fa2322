// video_backend.h - what the drawing shared by every build (function_draw.cpp)
// asks of the drawing backend the build picked: SDL's own surfaces
// (platform/sdl/) or the game's 8-bit pictures (platform/soft/).
#pragma once

// Shows the finished frame in g_screen's window or canvas.
void PresentScreen();

// presented_frame.h - read access to the frame the screen last presented, for
// the tools that record and compare frames (tests/frames, bench/). Every
// video backend provides it.
#pragma once

#include <SDL.h>

struct PresentedFrame {
    int w, h;
    int pitch;                // bytes from one row of pixels to the next
    const Uint8 *pixels;      // palette indices, row after row
    const SDL_Color *colors;  // the palette the frame was presented with
    int ncolors;
};

// The frame as halt() presented it (the enlarged one when the display is
// zoomed); false when no screen is open. Valid until the next drawing call.
bool GetPresentedFrame(PresentedFrame *frame);

// video_fault.cpp - the link-time wrapper that lets a test refuse the video
// mode, as a machine without a usable screen would.
#include <SDL.h>

#include "support/harness.h"

static bool g_failVideoMode = false;

void ScriptFailVideoMode(bool fail) { g_failVideoMode = fail; }

extern "C" {
SDL_Surface *__real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);

SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    if (g_failVideoMode) {
        SDL_SetError("no screen for this test");
        return nullptr;
    }
    return __real_SDL_SetVideoMode(width, height, bpp, flags);
}
}

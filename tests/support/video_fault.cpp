// video_fault.cpp - the link-time wrapper that lets a test refuse the video
// mode, as a machine without a usable screen would, or hand out a screen
// whose memory holds leftovers, as a fresh allocation may.
#include <SDL.h>

#include "support/harness.h"

static bool g_failVideoMode = false;
static bool g_dirtyScreen = false;

void ScriptFailVideoMode(bool fail) { g_failVideoMode = fail; }
void ScriptDirtyFreshScreen(bool dirty) { g_dirtyScreen = dirty; }

extern "C" {
SDL_Surface *__real_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags);

SDL_Surface *__wrap_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    if (g_failVideoMode) {
        SDL_SetError("no screen for this test");
        return nullptr;
    }
    SDL_Surface *screen = __real_SDL_SetVideoMode(width, height, bpp, flags);
    if (g_dirtyScreen && screen != nullptr && SDL_LockSurface(screen) == 0) {
        for (int y = 0; y < screen->h; y++)
            SDL_memset(static_cast<Uint8 *>(screen->pixels) + y * screen->pitch, 0xA5, screen->pitch);
        SDL_UnlockSurface(screen);
    }
    return screen;
}
}

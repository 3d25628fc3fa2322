// video_keying_plain.cpp - the straightforward colour key: SDL keeps the key
// and tests every pixel of every blit. Not part of the programs; the frame
// comparison (tests/frames) builds the game with it as its reference.
#include "platform/function.h"
#include "platform/sdl/video_keying.h"

void KeySlotPicture(int, SDL_Surface *picture, Uint32 key) { SDL_SetColorKey(picture, SDL_SRCCOLORKEY, key); }

void UnkeySlotPicture(int, SDL_Surface *picture) { SDL_SetColorKey(picture, 0, 0); }

void ForgetSlotPicture(int) {}

void DrawSlotPicture(int, SDL_Surface *picture, SDL_Rect *src, SDL_Rect *dst) {
    SDL_BlitSurface(picture, src, g_screen, dst);
}

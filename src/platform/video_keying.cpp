// video_keying.cpp - the colour key of the programs. For now SDL keeps the key
// and tests every pixel, as in the reference (video_keying_plain.cpp).
#include "platform/video_keying.h"
#include "platform/function.h"

void KeySlotPicture(int, SDL_Surface *picture, Uint32 key) { SDL_SetColorKey(picture, SDL_SRCCOLORKEY, key); }

void UnkeySlotPicture(int, SDL_Surface *picture) { SDL_SetColorKey(picture, 0, 0); }

void ForgetSlotPicture(int) {}

void DrawSlotPicture(int, SDL_Surface *picture, SDL_Rect *src, SDL_Rect *dst) {
    SDL_BlitSurface(picture, src, g_screen, dst);
}

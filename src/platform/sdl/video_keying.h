// video_keying.h - the transparent colour of the bitmap slots: how a slot's
// picture takes its key and how it is drawn onto the screen. The slot table
// (video_sdl.cpp) calls only these; the build picks the implementation:
//
//   video_keying.cpp        the programs: a picture drawn at the cost of the
//                           pixels it shows
//   video_keying_plain.cpp  SDL's colour key as it comes, each blit testing
//                           every pixel: the reference that every presented
//                           frame of the programs is compared with
//                           (tests/frames)
//
// A slot's pixels are not changed after its picture is keyed: nothing in the
// game draws into a slot, only onto the screen.
#pragma once

#include <SDL.h>

// Gives the picture in `slot` the transparent pixel value `key`.
void KeySlotPicture(int slot, SDL_Surface *picture, Uint32 key);
// Takes the transparent colour away: every pixel of the picture is drawn.
void UnkeySlotPicture(int slot, SDL_Surface *picture);
// The slot's picture is about to be freed or replaced.
void ForgetSlotPicture(int slot);
// Draws the src rectangle of the slot's picture onto g_screen at dst, exactly
// as SDL_BlitSurface(picture, src, g_screen, dst) would.
void DrawSlotPicture(int slot, SDL_Surface *picture, SDL_Rect *src, SDL_Rect *dst);

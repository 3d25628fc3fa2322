// bare_loop.cpp - the yardstick: the least an SDL program showing the game's
// screen can do each frame. The same window (320 by 240, 8 bits, the game's
// palette) and the same music as the play; each frame it clears the screen,
// blits one full-screen picture, blits eight 32 by 32 cells keyed the
// straightforward way, presents, and takes its events. Run from the run
// tree (it reads the game's pictures and music).
//
//   kovrin_bare --measure N    N frames after 10 to settle, headless and
//                              unpaced, the mixer pulled per frame
//                              (audio_pump.h); prints its figures as the
//                              game benchmark does (measure.h)
//   kovrin_bare --paced N      N frames paced to 16 ms the usual way, on
//                              whatever display and audio SDL finds
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio_pump.h"
#include "measure.h"

int main(int argc, char **argv) {
    const bool measure = argc > 2 && std::strcmp(argv[1], "--measure") == 0;
    const bool paced = argc > 2 && std::strcmp(argv[1], "--paced") == 0;
    if (!measure && !paced) {
        fprintf(stderr, "usage: %s --measure FRAMES | --paced FRAMES\n", argv[0]);
        return 2;
    }
    const int frames = atoi(argv[2]);
    if (measure) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        UseAudioPump(true);
    }

    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) < 0) return 1;
    SDL_Surface *screen = SDL_SetVideoMode(320, 240, 8, 0);
    if (screen == nullptr) return 1;
    SDL_WM_SetCaption("kovrin", "");
    SDL_Surface *palette = SDL_LoadBMP("image/color.bmp");
    SDL_Surface *back = SDL_LoadBMP("image/bak/bak.bmp");
    SDL_Surface *sheet = SDL_LoadBMP("image/player/ri0.bmp");
    if (palette == nullptr || back == nullptr || sheet == nullptr) return 1;
    SDL_SetPalette(screen, SDL_LOGPAL | SDL_PHYSPAL, palette->format->palette->colors, 0, 256);
    const SDL_Color &key = sheet->format->palette->colors[0];
    SDL_SetColorKey(sheet, SDL_SRCCOLORKEY, SDL_MapRGB(screen->format, key.r, key.g, key.b));

    Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 4096);
    Mix_Music *music = Mix_LoadMUS("sound/bgm/02.ogg");
    if (music != nullptr) Mix_PlayMusic(music, -1);

    const Uint32 black = SDL_MapRGB(screen->format, 0, 0, 0);
    bench::Stretch stretch;
    for (int frame = 0; frame < frames + 10; frame++) {
        if (measure && frame == 10) stretch.Start("bare");
        const Uint32 start = SDL_GetTicks();
        SDL_FillRect(screen, nullptr, black);
        SDL_BlitSurface(back, nullptr, screen, nullptr);
        for (int i = 0; i < 8; i++) {
            SDL_Rect cell = {static_cast<Sint16>(32 * (i % 4)), static_cast<Sint16>(32 + 32 * (i / 4)), 32,
                             32};
            SDL_Rect at = {static_cast<Sint16>(16 + 36 * i), 150, 0, 0};
            SDL_BlitSurface(sheet, &cell, screen, &at);
        }
        SDL_Flip(screen);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) frame = frames + 10;
        }
        if (measure) {
            PumpAudio(16);
            if (stretch.Running()) stretch.Frame();
        } else {
            const Uint32 spent = SDL_GetTicks() - start;
            if (spent < 16) SDL_Delay(16 - spent);
        }
    }
    stretch.Stop();

    Mix_HaltMusic();
    if (music != nullptr) Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_FreeSurface(sheet);
    SDL_FreeSurface(back);
    SDL_FreeSurface(palette);
    SDL_Quit();
    return 0;
}

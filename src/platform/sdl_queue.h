// sdl_queue.h - emptying SDL's event queue once a frame, for the machines
// whose events come through SDL (posix/, web/, windows/).
#pragma once

#include <SDL.h>

// Takes every event waiting in SDL's queue; 1 when any was taken. *event is
// the quit request when one was among them, else the first taken. A queue
// left to fill up drops what comes next (SDL 1.2 holds 128 events), and
// the browser's emulation keeps an unbounded one that every pump walks.
inline int TakeEveryQueuedEvent(SDL_Event *event) {
    SDL_Event taken;
    int any = 0;
    while (SDL_PollEvent(&taken)) {
        if (!any || taken.type == SDL_QUIT) *event = taken;
        any = 1;
    }
    return any;
}

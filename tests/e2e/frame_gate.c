/* frame_gate.c - preloaded into the real program (LD_PRELOAD) so that a
 * real-window test can stop the game between two frames and let it on one
 * frame at a time, with the program itself unchanged.
 *
 * KOVRIN_E2E_GATE names a file of two 32-bit words, shared with the test
 * (FrameGate in desktop.h): `presented`, the frames the game has presented
 * (SDL_Flip) so far, which this library counts, and `allowed`, which the
 * test sets: while it is not negative, the game waits after presenting
 * frame number `allowed` until the test allows more. The game's own clock
 * runs on meanwhile; the frame after a wait is a long one, as after any
 * stall of the machine.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* RTLD_NEXT */
#endif
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

struct SDL_Surface;

struct Gate {
    int32_t presented;
    int32_t allowed;
};

static struct Gate *Open(void) {
    static struct Gate *gate;
    static int tried;
    if (tried) return gate;
    tried = 1;
    const char *path = getenv("KOVRIN_E2E_GATE");
    if (path == NULL || *path == '\0') return NULL;
    int fd = open(path, O_RDWR);
    if (fd < 0) {
        fprintf(stderr, "frame_gate: cannot open %s\n", path);
        exit(98);
    }
    void *map = mmap(NULL, sizeof *gate, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) {
        fprintf(stderr, "frame_gate: cannot map %s\n", path);
        exit(98);
    }
    gate = (struct Gate *)map;
    return gate;
}

int SDL_Flip(struct SDL_Surface *screen) {
    static int (*realFlip)(struct SDL_Surface *);
    if (realFlip == NULL) {
        realFlip = (int (*)(struct SDL_Surface *))dlsym(RTLD_NEXT, "SDL_Flip");
        if (realFlip == NULL) {
            fprintf(stderr, "frame_gate: no SDL_Flip\n");
            exit(98);
        }
    }
    int result = realFlip(screen);
    struct Gate *gate = Open();
    if (gate == NULL) return result;
    const int32_t presented = __atomic_add_fetch(&gate->presented, 1, __ATOMIC_SEQ_CST);
    for (;;) {
        const int32_t allowed = __atomic_load_n(&gate->allowed, __ATOMIC_SEQ_CST);
        if (allowed < 0 || presented < allowed) break;
        const struct timespec pause = {0, 500000};
        nanosleep(&pause, NULL);
    }
    return result;
}

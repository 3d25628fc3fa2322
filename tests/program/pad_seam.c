/* pad_seam.c - a library preloaded into the shipped handheld program
 * (LD_PRELOAD) so that a test can drive it and watch it from outside, with
 * the program itself unchanged and calling SDL as it always does.
 *
 * It stands in for SDL's joystick: one device, with no axes and one hat,
 * whose buttons and hat follow a script given per frame. It watches the
 * rest: every presented frame (SDL_Flip) is hashed and some are saved as
 * pictures, the audio device the program opens and every effect it starts
 * (by its slot) are noted, and the
 * hand-over to the console's menu at exit (execl) is noted and refused, so
 * nothing else is ever started. Each file put in place of
 * another (rename) is noted with whether it was synced (fsync) whole, after
 * its last byte was written, before it took the other's place.
 *
 * Frames are counted by the program's polls of its events, which empty
 * SDL's queue once at the end of every frame: frame k is the one drawn,
 * sampled and presented after k of them, and the buttons scripted for
 * frame k are what it samples then.
 *
 * Environment:
 *   KOVRIN_PAD_SCRIPT  items "FRAME:B,B" or "FIRST-LAST:B,B" (buttons held
 *                      in those frames), separated by spaces; a B may also
 *                      be U, D, L or R, a direction of the hat (two of them
 *                      a diagonal)
 *   KOVRIN_PAD_OUT     folder for trace.txt and the saved frames
 *   KOVRIN_PAD_SHOTS   frames to save as frame-K.bmp, separated by commas
 *   KOVRIN_PAD_QUIT    a frame from which on every poll reports SDL_QUIT, as
 *                      the window's close button does (the desktop program
 *                      has no button that quits)
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE /* RTLD_NEXT */
#endif
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

enum { kButtons = 19, kMaxItems = 64, kMaxShots = 16 };

struct Item {
    long first, last;
    unsigned long buttons; /* bit b: button b held */
    Uint8 hat;             /* SDL_HAT_ bits */
};

static struct Item items[kMaxItems];
static int itemCount;
static long shots[kMaxShots];
static int shotCount;
static char outDir[512] = ".";
static FILE *trace;
static long quitFrame = -1;
static long frame; /* events polled so far */
static int opened;
static int loaded;

/* The joystick handed to the program; SDL_Joystick is opaque to it. */
static char fakeJoystick;

static void Fail(const char *what) {
    fprintf(stderr, "pad_seam: %s\n", what);
    exit(99);
}

static void Load(void) {
    if (loaded) return;
    loaded = 1;
    const char *out = getenv("KOVRIN_PAD_OUT");
    if (out != NULL) snprintf(outDir, sizeof outDir, "%s", out);
    char path[600];
    snprintf(path, sizeof path, "%s/trace.txt", outDir);
    trace = fopen(path, "w");
    if (trace == NULL) Fail("cannot write trace.txt");

    const char *script = getenv("KOVRIN_PAD_SCRIPT");
    for (const char *p = script; p != NULL && *p != '\0';) {
        while (*p == ' ') p++;
        if (*p == '\0') break;
        if (itemCount == kMaxItems) Fail("too many script items");
        struct Item *it = &items[itemCount++];
        char *end;
        it->first = strtol(p, &end, 10);
        it->last = it->first;
        if (*end == '-') it->last = strtol(end + 1, &end, 10);
        if (*end != ':' || it->last < it->first) Fail("bad script item");
        it->buttons = 0;
        it->hat = SDL_HAT_CENTERED;
        do {
            const char *name = end + 1;
            const char *directions = "UDLR";
            const char *d = *name != '\0' ? strchr(directions, *name) : NULL;
            if (d != NULL) {
                static const Uint8 kBits[] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
                it->hat |= kBits[d - directions];
                end = (char *)name + 1;
                continue;
            }
            long b = strtol(name, &end, 10);
            if (end == name || b < 0 || b >= kButtons) Fail("bad button");
            it->buttons |= 1ul << b;
        } while (*end == ',');
        if (*end != ' ' && *end != '\0') Fail("bad script item");
        p = end;
    }

    const char *quit = getenv("KOVRIN_PAD_QUIT");
    if (quit != NULL && *quit != '\0') {
        char *end;
        quitFrame = strtol(quit, &end, 10);
        if (*end != '\0' || quitFrame < 0) Fail("bad quit frame");
    }

    const char *list = getenv("KOVRIN_PAD_SHOTS");
    for (const char *p = list; p != NULL && *p != '\0';) {
        char *end;
        long k = strtol(p, &end, 10);
        if (end == p || (*end != ',' && *end != '\0') || shotCount == kMaxShots) Fail("bad shot list");
        shots[shotCount++] = k;
        p = *end == ',' ? end + 1 : end;
    }
}

static void Note(const char *format, ...) {
    Load();
    va_list args;
    va_start(args, format);
    vfprintf(trace, format, args);
    va_end(args);
    fputc('\n', trace);
    fflush(trace);
}

static void *Real(const char *name) {
    void *f = dlsym(RTLD_NEXT, name);
    if (f == NULL) Fail(name);
    return f;
}

/* --- the joystick */

int SDL_NumJoysticks(void) { return 1; }

SDL_Joystick *SDL_JoystickOpen(int index) {
    if (index != 0) return NULL;
    opened = 1;
    Note("joystick open");
    return (SDL_Joystick *)&fakeJoystick;
}

int SDL_JoystickOpened(int index) { return index == 0 && opened; }

int SDL_JoystickEventState(int state) { return state == SDL_QUERY ? SDL_ENABLE : state; }

int SDL_JoystickNumButtons(SDL_Joystick *joystick) {
    return joystick == (SDL_Joystick *)&fakeJoystick ? kButtons : 0;
}

/* No axes: a program that took the number of hats for the number of axes
 * would find none and never see the hat move. */
int SDL_JoystickNumAxes(SDL_Joystick *joystick) {
    (void)joystick;
    return 0;
}

/* Like most pads, a hat for the direction buttons. */
int SDL_JoystickNumHats(SDL_Joystick *joystick) { return joystick == (SDL_Joystick *)&fakeJoystick ? 1 : 0; }

Uint8 SDL_JoystickGetHat(SDL_Joystick *joystick, int hat) {
    Load();
    if (joystick != (SDL_Joystick *)&fakeJoystick || !opened || hat != 0) return SDL_HAT_CENTERED;
    Uint8 bits = SDL_HAT_CENTERED;
    for (int i = 0; i < itemCount; i++) {
        if (frame >= items[i].first && frame <= items[i].last) bits |= items[i].hat;
    }
    return bits;
}

Sint16 SDL_JoystickGetAxis(SDL_Joystick *joystick, int axis) {
    (void)joystick;
    (void)axis;
    return 0;
}

Uint8 SDL_JoystickGetButton(SDL_Joystick *joystick, int button) {
    Load();
    if (joystick != (SDL_Joystick *)&fakeJoystick || !opened || button < 0 || button >= kButtons) return 0;
    for (int i = 0; i < itemCount; i++) {
        if (frame >= items[i].first && frame <= items[i].last && (items[i].buttons >> button & 1ul)) return 1;
    }
    return 0;
}

void SDL_JoystickClose(SDL_Joystick *joystick) {
    if (joystick != (SDL_Joystick *)&fakeJoystick || !opened) return;
    opened = 0;
    Note("joystick close");
}

/* --- what the program shows and plays */

/* FNV-1a over the visible pixels and the palette. */
static unsigned long long HashScreen(SDL_Surface *s) {
    unsigned long long h = 14695981039346656037ull;
    const unsigned long long prime = 1099511628211ull;
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const Uint8 *rows = (const Uint8 *)s->pixels;
    const int rowBytes = s->w * s->format->BytesPerPixel;
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < rowBytes; x++) h = (h ^ rows[y * s->pitch + x]) * prime;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    const SDL_Palette *pal = s->format->palette;
    for (int i = 0; pal != NULL && i < pal->ncolors; i++) {
        h = (h ^ pal->colors[i].r) * prime;
        h = (h ^ pal->colors[i].g) * prime;
        h = (h ^ pal->colors[i].b) * prime;
    }
    return h;
}

int SDL_Flip(SDL_Surface *screen) {
    static int (*realFlip)(SDL_Surface *);
    if (realFlip == NULL) realFlip = (int (*)(SDL_Surface *))Real("SDL_Flip");
    Load();
    Note("frame %ld %016llx", frame, HashScreen(screen));
    for (int i = 0; i < shotCount; i++) {
        if (shots[i] != frame) continue;
        char path[600];
        snprintf(path, sizeof path, "%s/frame-%ld.bmp", outDir, frame);
        if (SDL_SaveBMP(screen, path) != 0) Fail("cannot save a frame");
    }
    return realFlip(screen);
}

/* The game empties SDL's queue once a frame: a poll after one that found
 * the queue empty starts the next frame. */
int SDL_PollEvent(SDL_Event *event) {
    static int (*realPoll)(SDL_Event *);
    static int queueEmptied = 1;
    static long quitSent = -1;
    if (realPoll == NULL) realPoll = (int (*)(SDL_Event *))Real("SDL_PollEvent");
    Load();
    if (queueEmptied) frame++;
    /* The window closed: one quit request in each frame's queue. */
    if (quitFrame >= 0 && frame >= quitFrame && quitSent != frame && event != NULL) {
        quitSent = frame;
        memset(event, 0, sizeof *event);
        event->type = SDL_QUIT;
        queueEmptied = 0;
        return 1;
    }
    int taken = realPoll(event);
    queueEmptied = !taken;
    return taken;
}

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
    int (*realOpen)(int, Uint16, int, int) = (int (*)(int, Uint16, int, int))Real("Mix_OpenAudio");
    int result = realOpen(frequency, format, channels, chunksize);
    Note("audio %d %#x %d %d %s", frequency, (unsigned)format, channels, chunksize,
         result == 0 ? "open" : "failed");
    return result;
}

/* Effects by their slot: the program loads its effects once, in the order
 * of their slots, and each start is noted with the frame it falls in. */
enum { kMaxEffects = 32 };
static Mix_Chunk *effects[kMaxEffects];
static int effectCount;

Mix_Chunk *Mix_LoadWAV_RW(SDL_RWops *src, int freesrc) {
    Mix_Chunk *(*realLoad)(SDL_RWops *, int) = (Mix_Chunk * (*)(SDL_RWops *, int)) Real("Mix_LoadWAV_RW");
    Mix_Chunk *chunk = realLoad(src, freesrc);
    if (chunk != NULL && effectCount < kMaxEffects) effects[effectCount++] = chunk;
    return chunk;
}

int Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks) {
    int (*realPlay)(int, Mix_Chunk *, int, int) =
        (int (*)(int, Mix_Chunk *, int, int))Real("Mix_PlayChannelTimed");
    int slot = 0;
    while (slot < effectCount && effects[slot] != chunk) slot++;
    Note("effect %d frame %ld", slot < effectCount ? slot : -1, frame);
    return realPlay(channel, chunk, loops, ticks);
}

/* --- the saves: synced before they take the old file's place
 *
 * A file counts as synced when fsync succeeded on it and it has not grown
 * or shrunk since (a byte written after the sync would not be on the disk). */

enum { kMaxSynced = 32 };

static struct Synced {
    dev_t dev;
    ino_t ino;
    off_t size;
} synced[kMaxSynced];
static int syncedCount;

int fsync(int fd) {
    static int (*realFsync)(int);
    if (realFsync == NULL) realFsync = (int (*)(int))Real("fsync");
    int result = realFsync(fd);
    struct stat st;
    if (result == 0 && fstat(fd, &st) == 0) {
        int i = 0;
        while (i < syncedCount && !(synced[i].dev == st.st_dev && synced[i].ino == st.st_ino)) i++;
        if (i == kMaxSynced) Fail("too many files synced and never renamed");
        if (i == syncedCount) syncedCount++;
        synced[i].dev = st.st_dev;
        synced[i].ino = st.st_ino;
        synced[i].size = st.st_size;
    }
    return result;
}

int rename(const char *from, const char *to) {
    static int (*realRename)(const char *, const char *);
    if (realRename == NULL) realRename = (int (*)(const char *, const char *))Real("rename");
    const char *state = "unsynced";
    struct stat st;
    if (stat(from, &st) == 0) {
        for (int i = 0; i < syncedCount; i++) {
            if (synced[i].dev != st.st_dev || synced[i].ino != st.st_ino) continue;
            state = synced[i].size == st.st_size ? "synced" : "changed after its sync";
            /* Forgotten: a later file may be given the same inode number. */
            synced[i] = synced[--syncedCount];
            break;
        }
    }
    Note("replace %s %s %s", from, to, state);
    return realRename(from, to);
}

/* --- the hand-over at exit */

int execl(const char *path, const char *arg, ...) {
    Note("exec %s %s", path, arg);
    errno = ENOENT;
    return -1;
}

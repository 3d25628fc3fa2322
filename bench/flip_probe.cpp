// flip_probe.cpp - a probe loaded into an unchanged program (LD_PRELOAD) to
// time what it presents: it notes the moment each SDL_Flip returns and can
// hold the Z key in chosen frames. Set in the environment:
//
//   KOVRIN_PROBE_OUT    file that receives the times, one per line, in
//                       nanoseconds of CLOCK_MONOTONIC
//   KOVRIN_PROBE_FLIPS  after this many flips the times are written and the
//                       program ends at once
//   KOVRIN_PROBE_Z      comma-separated flip counts: SDL_GetKeyState reports
//                       Z held while this many flips have been made
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

namespace {

constexpr int kMaxFlips = 1 << 14;
long long g_times[kMaxFlips];
int g_flips = 0;

long long Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int EnvInt(const char *name, int otherwise) {
    const char *v = getenv(name);
    return v != nullptr && *v != '\0' ? atoi(v) : otherwise;
}

const std::set<int> &HoldZ() {
    static std::set<int> counts = [] {
        std::set<int> s;
        const char *v = getenv("KOVRIN_PROBE_Z");
        for (const char *p = v; p != nullptr && *p != '\0';) {
            s.insert(atoi(p));
            p = strchr(p, ',');
            if (p != nullptr) p++;
        }
        return s;
    }();
    return counts;
}

void WriteTimesAndEnd() {
    const char *path = getenv("KOVRIN_PROBE_OUT");
    FILE *f = path != nullptr ? fopen(path, "w") : nullptr;
    if (f != nullptr) {
        for (int i = 0; i < g_flips; i++) fprintf(f, "%lld\n", g_times[i]);
        fclose(f);
    }
    _exit(0);
}

}  // namespace

extern "C" {

int SDL_Flip(SDL_Surface *screen) {
    static auto real = reinterpret_cast<int (*)(SDL_Surface *)>(dlsym(RTLD_NEXT, "SDL_Flip"));
    const int result = real(screen);
    if (g_flips < kMaxFlips) g_times[g_flips] = Now();
    g_flips++;
    if (g_flips >= EnvInt("KOVRIN_PROBE_FLIPS", kMaxFlips)) WriteTimesAndEnd();
    return result;
}

Uint8 *SDL_GetKeyState(int *numkeys) {
    static auto real = reinterpret_cast<Uint8 *(*)(int *)>(dlsym(RTLD_NEXT, "SDL_GetKeyState"));
    static Uint8 keys[SDLK_LAST];
    int n = 0;
    const Uint8 *state = real(&n);
    if (numkeys != nullptr) *numkeys = n;
    std::memcpy(keys, state, static_cast<size_t>(n < SDLK_LAST ? n : SDLK_LAST));
    if (HoldZ().count(g_flips) != 0) keys[SDLK_z] = 1;
    return keys;
}

}  // extern "C"

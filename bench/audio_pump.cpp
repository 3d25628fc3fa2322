// audio_pump.cpp - see audio_pump.h. SDL_mixer opens, locks and closes the
// audio device through these SDL calls; the program defines them itself, so
// they come before SDL's own, which they reach with dlsym(RTLD_NEXT).
#include "audio_pump.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>

namespace {

bool g_pump = false;
bool g_open = false;
SDL_AudioSpec g_spec;
double g_owed = 0;  // sample frames due but not yet mixed
Uint8 g_buffer[1 << 16];

template <typename F>
F Real(const char *name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int BytesPerSampleFrame() { return (g_spec.format & 0xFF) / 8 * g_spec.channels; }

}  // namespace

void UseAudioPump(bool on) { g_pump = on; }

void PumpAudio(int ms) {
    if (!g_open || g_spec.callback == nullptr) return;
    g_owed += g_spec.freq * ms / 1000.0;
    const int frameBytes = BytesPerSampleFrame();
    while (g_owed >= 1) {
        int frames = static_cast<int>(g_owed);
        if (frames * frameBytes > static_cast<int>(sizeof g_buffer))
            frames = static_cast<int>(sizeof g_buffer) / frameBytes;
        // SDL 1.2 hands its callback a buffer of silence to mix into.
        std::memset(g_buffer, g_spec.silence, static_cast<size_t>(frames) * frameBytes);
        g_spec.callback(g_spec.userdata, g_buffer, frames * frameBytes);
        g_owed -= frames;
    }
}

extern "C" {

int SDL_OpenAudio(SDL_AudioSpec *desired, SDL_AudioSpec *obtained) {
    if (!g_pump) return Real<int (*)(SDL_AudioSpec *, SDL_AudioSpec *)>("SDL_OpenAudio")(desired, obtained);
    if (g_open) {
        SDL_SetError("Audio device is already opened");
        return -1;
    }
    g_spec = *desired;
    g_spec.silence =
        (g_spec.format == AUDIO_U8 || g_spec.format == AUDIO_U16LSB || g_spec.format == AUDIO_U16MSB) ? 0x80
                                                                                                      : 0;
    g_spec.size = static_cast<Uint32>(g_spec.samples) * BytesPerSampleFrame();
    if (obtained != nullptr) *obtained = g_spec;
    g_open = true;
    g_owed = 0;
    return 0;
}

void SDL_CloseAudio(void) {
    if (!g_pump) return Real<void (*)(void)>("SDL_CloseAudio")();
    g_open = false;
}

void SDL_PauseAudio(int pause_on) {
    if (!g_pump) Real<void (*)(int)>("SDL_PauseAudio")(pause_on);
}

void SDL_LockAudio(void) {
    if (!g_pump) Real<void (*)(void)>("SDL_LockAudio")();
}

void SDL_UnlockAudio(void) {
    if (!g_pump) Real<void (*)(void)>("SDL_UnlockAudio")();
}

}  // extern "C"

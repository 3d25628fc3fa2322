// audio_log.cpp - the link-time wrappers behind audio_log.h.
#include "support/audio_log.h"

#include <SDL_mixer.h>

// Each wrapper appends one AudioCall to g_log and then forwards the same arguments to its __real_
// counterpart, whose result it returns unchanged. Entries are made before the forward, so the log
// holds what was asked for, including calls that fail. The one exception to forwarding is an open
// while g_failOpen is set; AudioLogClear leaves that flag as it is.
static std::vector<AudioCall> g_log;
static bool g_failOpen = false;

void AudioLogClear() { g_log.clear(); }
const std::vector<AudioCall> &AudioLog() { return g_log; }
void AudioLogFailOpen(bool fail) { g_failOpen = fail; }

extern "C" {
int __real_Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks);
int __real_Mix_PlayMusic(Mix_Music *music, int loops);
int __real_Mix_HaltMusic(void);
int __real_Mix_HaltChannel(int channel);
int __real_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize);

int __wrap_Mix_PlayChannelTimed(int channel, Mix_Chunk *chunk, int loops, int ticks) {
    // channel is the one requested, so a -1 for the first free channel is logged as -1; ticks is
    // forwarded but not logged.
    g_log.push_back({AudioCall::PlaySe, channel, chunk, loops, 0, 0, 0, 0});
    return __real_Mix_PlayChannelTimed(channel, chunk, loops, ticks);
}
int __wrap_Mix_PlayMusic(Mix_Music *music, int loops) {
    g_log.push_back({AudioCall::PlayMusic, 0, music, loops, 0, 0, 0, 0});
    return __real_Mix_PlayMusic(music, loops);
}
int __wrap_Mix_HaltMusic(void) {
    g_log.push_back({AudioCall::HaltMusic, 0, nullptr, 0, 0, 0, 0, 0});
    return __real_Mix_HaltMusic();
}
int __wrap_Mix_HaltChannel(int channel) {
    g_log.push_back({AudioCall::HaltChannel, channel, nullptr, 0, 0, 0, 0, 0});
    return __real_Mix_HaltChannel(channel);
}
int __wrap_Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunksize) {
    g_log.push_back({AudioCall::OpenAudio, 0, nullptr, 0, frequency, format, channels, chunksize});
    if (g_failOpen) {
        Mix_SetError("no audio device (test)");
        return -1;
    }
    return __real_Mix_OpenAudio(frequency, format, channels, chunksize);
}
}

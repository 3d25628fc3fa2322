// audio_log.h - a record of the mixer calls the game makes. The test
// binaries wrap these SDL_mixer functions at link time; each wrapper notes
// the call and then makes the real one.
#pragma once

#include <vector>

struct AudioCall {
    enum Kind { PlaySe, PlayMusic, HaltMusic, HaltChannel, OpenAudio } kind;
    int channel;                 // PlaySe, HaltChannel
    const void *chunk_or_music;  // PlaySe, PlayMusic
    int loops;                   // PlaySe, PlayMusic
    int frequency;               // OpenAudio
    unsigned format;             // OpenAudio
    int channels;                // OpenAudio
    int chunksize;               // OpenAudio
};

void AudioLogClear();
const std::vector<AudioCall> &AudioLog();
// With fail set, Mix_OpenAudio fails as if there were no audio device.
void AudioLogFailOpen(bool fail);

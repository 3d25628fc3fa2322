// util_snd.cpp - music and sound effects on SDL_mixer.
//
// Music slots hold streamed pieces, effect slots hold samples, and a table of
// the 8 mixing channels remembers which effect each channel was last given.
// A channel stays marked until that effect is stopped (or all are), even
// after the sample has finished, so each effect owns at most one channel.
#include "audio/util_snd.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/variant.h"

namespace {

int sound_use = 0;      // 1 while sound is usable; 0 makes play and stop no-ops
int master_vol = 100;   // master volume in percent
int play_bgmvol = 128;  // music volume, applied when a piece starts
int play_sevol = 128;   // effect volume

Mix_Music *music[SOUND_SLOT_MAX];
int musicLoop[SOUND_SLOT_MAX];
Mix_Chunk *chunk[SOUND_SLOT_MAX];
int chunkChannel[SOUND_CHANNEL_MAX] = {-1, -1, -1, -1, -1, -1, -1, -1};  // slot last started, -1 free

bool ValidSlot(int slot) { return slot >= 0 && slot < SOUND_SLOT_MAX; }

// The mixer's scale is 0 to 128. A volume from an edited settings file may
// lie far outside it; held to the scale, the percentage arithmetic below
// cannot overflow.
int MixerVolume(int volume) { return std::clamp(volume, 0, MIX_MAX_VOLUME); }

// True while the mixer holds the device open. Halting channels is only
// asked of an open mixer.
bool MixerOpen() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }

}  // namespace

void soundInitBuffer() {
    master_vol = 100;
    play_bgmvol = 128;
    play_sevol = 128;
    soundSetVolumeAll(128);

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return;

    sound_use = Mix_OpenAudio(44100, AUDIO_S16LSB, 2, kAudioBufferFrames) < 0 ? 0 : 1;

    for (int i = 0; i < SOUND_SLOT_MAX; i++) {
        music[i] = nullptr;
        musicLoop[i] = 0;
        chunk[i] = nullptr;
    }
    for (int i = 0; i < SOUND_CHANNEL_MAX; i++) chunkChannel[i] = -1;
}

void soundLoadBuffer(int slot, const char *path, int loops) {
    if (!ValidSlot(slot) || music[slot] != nullptr) return;
    music[slot] = Mix_LoadMUS(path);
    if (music[slot] != nullptr) musicLoop[slot] = loops;
}

void soundLoadBufferSE(int slot, const char *path) {
    if (!ValidSlot(slot)) return;
    // A slot loaded twice gives up its old sample rather than leak it.
    if (chunk[slot] != nullptr) Mix_FreeChunk(chunk[slot]);
    // The loader closes the stream (and copes with a null one).
    chunk[slot] = Mix_LoadWAV_RW(SDL_RWFromFile(path, "rb"), 1);
    if (chunk[slot] == nullptr) sound_use = 0;
}

void soundPlayBgm(int slot) {
    if (!ValidSlot(slot) || music[slot] == nullptr || sound_use == 0) return;
    Mix_PlayMusic(music[slot], musicLoop[slot]);
    Mix_VolumeMusic(master_vol * play_bgmvol / 100);
}

void soundStopBgm(int slot) {
    if (sound_use == 1 && ValidSlot(slot) && music[slot] != nullptr) Mix_HaltMusic();
}

void soundPlaySe(int slot) {
    int v = master_vol * play_sevol / 100;
    if (sound_use == 0) return;
    if (!ValidSlot(slot) || chunk[slot] == nullptr) return;

    soundStopSe(slot);

    int channel = -1;
    for (int i = 0; i < SOUND_CHANNEL_MAX; i++) {
        if (chunkChannel[i] == -1) {
            channel = i;
            break;
        }
    }
    if (channel < 0) return;

    Mix_PlayChannelTimed(channel, chunk[slot], 0, -1);
    Mix_VolumeChunk(chunk[slot], v);
    chunkChannel[channel] = slot;
}

void soundStopSe(int slot) {
    if (!ValidSlot(slot)) return;
    for (int i = 0; i < SOUND_CHANNEL_MAX; i++) {
        if (chunkChannel[i] == slot) {
            if (MixerOpen()) Mix_HaltChannel(i);
            chunkChannel[i] = -1;
        }
    }
}

void soundStopSeAll() {
    for (int i = 0; i < SOUND_CHANNEL_MAX; i++) chunkChannel[i] = -1;
    if (MixerOpen()) Mix_HaltChannel(-1);
}

void soundSetVolumeBgm(int volume) { play_bgmvol = MixerVolume(volume); }

void soundSetVolumeAll(int volume) {
    play_sevol = MixerVolume(volume) * master_vol / 100;
    for (int i = 0; i < SOUND_SLOT_MAX; i++) {
        if (chunk[i] != nullptr) Mix_VolumeChunk(chunk[i], play_sevol);
    }
    Mix_VolumeMusic(play_sevol);
}

void soundRelease() {
    for (int i = 0; i < SOUND_SLOT_MAX; i++) {
        if (music[i] != nullptr) {
            Mix_FreeMusic(music[i]);
            music[i] = nullptr;
        }
    }
    for (int i = 0; i < SOUND_SLOT_MAX; i++) {
        if (chunk[i] != nullptr) {
            Mix_FreeChunk(chunk[i]);
            chunk[i] = nullptr;
        }
    }
    Mix_CloseAudio();
    sound_use = 0;  // the device is gone: nothing more is played
}

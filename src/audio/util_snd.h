// util_snd.h - music and sound effects on SDL_mixer: 32 music slots, 32
// effect slots and a table of the 8 mixing channels. Every failure is
// silent: a sound that cannot be played is simply not heard.
#pragma once

inline constexpr int SOUND_SLOT_MAX = 32;  // music and effect slots 0 to 31
inline constexpr int SOUND_CHANNEL_MAX = 8;

// Music slots filled at start-up.
enum BgmSlot { BGM_01 = 0, BGM_TITLE = 1, BGM_03, BGM_04, BGM_05, BGM_06, BGM_07, BGM_COUNT };
// Effect slots filled at start-up.
enum SeSlot {
    SE_END = 0,      // pelk.wav: end of play
    SE_HIT = 1,      // hit1.wav: a hit
    SE_PERFECT = 2,  // kan.wav: a perfect hit
    SE_CUE = 3,      // oo.wav: the cue
    SE_MSG = 4,
    SE_SELECT = 5,  // select.wav: menu cursor
    SE_SW = 6,
    SE_JUMP = 7,
    SE_PUWA = 8,
    SE_COUNT
};

// Opens the audio device (44100 Hz, 16-bit stereo); called once by
// FunctionInit. Sound stays off when the device cannot be opened.
void soundInitBuffer();
// Loads the Ogg at path into an empty music slot with its loop count.
void soundLoadBuffer(int slot, const char *path, int loops);
// Loads the WAV at path into an effect slot; a failure turns all sound off.
void soundLoadBufferSE(int slot, const char *path);
// Starts the slot's music from its beginning, replacing what plays.
void soundPlayBgm(int slot);
// Halts the music when the slot holds a piece.
void soundStopBgm(int slot);
// Plays an effect on the lowest free channel, cutting its earlier instance.
void soundPlaySe(int slot);
// Halts every channel that the effect was started on and frees it.
void soundStopSe(int slot);
// Frees every channel and halts them all.
void soundStopSeAll();
// Music volume 0 to 128, applied when the next piece starts.
void soundSetVolumeBgm(int volume);
// Effect volume 0 to 128, applied to every loaded effect and the music now.
void soundSetVolumeAll(int volume);
// Frees every piece and effect and closes the audio device.
void soundRelease();

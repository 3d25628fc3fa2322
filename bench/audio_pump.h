// audio_pump.h - the mixer pulled in step with the frames. With the pump on,
// opening audio opens no device and starts no audio thread: the program's
// own thread mixes exactly one frame's worth of sound (16 ms) each time it
// calls PumpAudio, so the mixing is counted in the frame that asks for it
// and costs the same in every run. Off, SDL's audio calls go through
// unchanged. Linked into the benchmark programs only.
#pragma once

// Must be called before the mixer opens audio.
void UseAudioPump(bool on);
// Mixes `ms` milliseconds of sound, as the audio device would have asked.
void PumpAudio(int ms);

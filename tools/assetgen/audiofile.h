// Writing sound: 16-bit PCM WAV for the effects, Ogg Vorbis for the music.
#pragma once

#include <string>
#include <vector>

constexpr int kSampleRate = 44100;

// Mono samples in -1..1, written as 16-bit PCM at kSampleRate.
bool writeWav(const std::string &path, const std::vector<float> &samples);
// Stereo samples in -1..1, encoded with libvorbis at the given VBR quality
// into a stream with a fixed serial number, so the output is repeatable.
bool writeOgg(const std::string &path, const std::vector<float> &left, const std::vector<float> &right,
              float quality, int serial);

// Small synthesis kit: oscillators, envelopes, filters and the instrument
// voices the music and the effects are built from. Everything is a pure
// function of its arguments (noise comes from a seeded Rng), so every render
// comes out the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audiofile.h"
#include "image.h"  // Rng

using Wave = std::vector<float>;

constexpr double kRate = kSampleRate;

inline size_t samplesFor(double seconds) { return static_cast<size_t>(seconds * kRate + 0.5); }
inline double timeOf(size_t sample) { return static_cast<double>(sample) / kRate; }
// Frequency of a MIDI note number (69 = A 440 Hz).
double noteFreq(double midi);
// MIDI number of a note name like "C4", "F#5" or "Bb3"; -1 when not a note.
int noteNumber(const std::string &name);

// RBJ biquad filter.
class Biquad {
   public:
    static Biquad lowpass(double freq, double q = 0.707);
    static Biquad highpass(double freq, double q = 0.707);
    static Biquad bandpass(double freq, double q);
    double operator()(double x);
    // Takes over another filter's response but keeps this one's memory, for
    // sweeping a filter without clicks.
    void retune(const Biquad &other);

   private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Attack / decay / sustain / release envelope for a note held `hold` seconds.
double adsr(double t, double hold, double attack, double decay, double sustain, double release);

// Instrument voices: each returns one note as mono samples, ringing out
// after `hold` seconds as the instrument would.
Wave accordion(double freq, double hold);
Wave pluck(double freq, double hold, double brightness, uint32_t seed);
Wave bass(double freq, double hold);
Wave bell(double freq, double hold);
Wave pad(double freq, double hold);
Wave chip(double freq, double hold, double duty);
Wave brass(double freq, double hold);
Wave musicBox(double freq);
Wave whistle(double freq, double hold, uint32_t seed);

// Percussion.
Wave kick(double punch = 1.0);
Wave snare(uint32_t seed);
Wave hat(uint32_t seed, double length = 0.05);
Wave tom(double freq);
Wave shaker(uint32_t seed);

// The levels of the mix. The mixer adds up whatever plays at once, sample
// for sample, and at the game's default volume it turns nothing down, so the
// peaks are set for the loudest moment a play can have: the stage music, the
// owl's call and a chop (the perfect chop's ringing strike or the plain one)
// together. Their peaks add up to 0.95 of full scale, the rest left for an
// output that resamples; the call, a chop and the end of play together (the
// music stops with the last) peak at 0.96 at most. The music sits a little
// under the effects, as it always has; the encoder adds about 3% to its peak.
constexpr double kMusicPeak = 0.30;
constexpr double kEffectPeak = 0.32;

// Scales a wave so its loudest sample is at `peak`.
void normalize(Wave &w, double peak);
void normalize(Wave &left, Wave &right, double peak);

/*
 * Builds short notes and drum hits as buffers of samples, from oscillators, noise, filters and
 * decay curves. A pitched voice hands run a frequency function and a shape function, or fills its
 * buffer in its own loop when phase follows directly from time or the sound comes from a delay
 * line. Filters, noise generators and extra phases live inside one call, so notes share no state,
 * but samples must be computed strictly in order because each step builds on the last. Voices
 * leave their peaks at differing levels, and normalize scales a finished wave to a chosen one.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 2 * M_PI;

double frac(double x) { return x - std::floor(x); }
// Starts at its trough: phase 0 gives -1, 0.25 gives 0 and 0.5 gives 1.
double tri(double phase) { return 1 - 4 * std::fabs(frac(phase) - 0.5); }
double saw(double phase) { return 2 * frac(phase) - 1; }
double pulse(double phase, double duty) { return frac(phase) < duty ? 1 : -1; }

// Runs an oscillator over `seconds`, phase advanced by freq(t).
template <class Freq, class Shape>
Wave run(double seconds, Freq freq, Shape shape) {
    // Phase counts cycles and is never wrapped here; the shapes wrap it themselves, which lets
    // accordion use phase * 0.5 for a tone an octave lower. Shape is called exactly once per
    // sample, and callers depend on that to step their filters and second oscillators.
    Wave w(samplesFor(seconds));
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        w[i] = static_cast<float>(shape(phase, t));
        phase += freq(t) / kRate;
    }
    return w;
}

}  // namespace

// Equal temperament around A4: 69 gives 440 Hz, and 12 more doubles it to 880.
double noteFreq(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Turns a name such as "A4" into 9 + 12 * 5 = 69, the numbering noteFreq expects. An accidental
// shifts by one and may cross the octave, so "Cb4" is 59. The lowest result is 11 for "Cb0", which
// keeps -1 free to mean a malformed name.
int noteNumber(const std::string &name) {
    static const int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return -1;
    int n = kSemis[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        ++n, ++i;
    else if (name[i] == 'b')
        --n, ++i;
    if (i >= name.size() || name[i] < '0' || name[i] > '9') return -1;
    return n + 12 * (name[i] - '0' + 1);
}

// The coefficients are divided by a0 here so that filtering needs no division. Gain is 1 for a
// constant input; freq must stay below half of kRate and q above zero.
Biquad Biquad::lowpass(double freq, double q) {
    Biquad f;
    double w = kTwoPi * freq / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    f.b0 = (1 - c) / 2 / a0, f.b1 = (1 - c) / a0, f.b2 = (1 - c) / 2 / a0;
    f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
    return f;
}

Biquad Biquad::highpass(double freq, double q) {
    Biquad f;
    double w = kTwoPi * freq / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    f.b0 = (1 + c) / 2 / a0, f.b1 = -(1 + c) / a0, f.b2 = (1 + c) / 2 / a0;
    f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
    return f;
}

// Gain peaks at 1 at freq, and a larger q narrows the band.
Biquad Biquad::bandpass(double freq, double q) {
    Biquad f;
    double w = kTwoPi * freq / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    f.b0 = alpha / a0, f.b1 = 0, f.b2 = -alpha / a0;
    f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
    return f;
}

double Biquad::operator()(double x) {
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The older value moves first; assigning x1 before x2 would lose a sample of history.
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
}

// Copies only the coefficients. The stored history stays, so a running filter can change its
// cutoff without restarting from silence.
void Biquad::retune(const Biquad &other) {
    b0 = other.b0, b1 = other.b1, b2 = other.b2, a1 = other.a1, a2 = other.a2;
}

double adsr(double t, double hold, double attack, double decay, double sustain, double release) {
    auto held = [&](double u) {
        if (u < attack) return u / attack;
        if (u < attack + decay) return 1 - (1 - sustain) * (u - attack) / decay;
        return sustain;
    };
    // The release falls from whatever level was reached at hold, even mid-attack: pad with hold
    // 0.1 and attack 0.35 fades from about 0.29, not from 0.85. The squared factor drops quickly,
    // then eases to zero. Callers make their buffers longer than hold by exactly the release time.
    if (t < hold) return held(t);
    double r = (t - hold) / release;
    return r >= 1 ? 0 : held(hold) * (1 - r) * (1 - r);
}

Wave accordion(double freq, double hold) {
    Biquad lp = Biquad::lowpass(3200);
    double phase2 = 0;
    Wave w = run(
        hold + 0.08,
        [&](double t) { return freq * (1 + (t > 0.12 ? 0.004 * std::sin(kTwoPi * 5.5 * t) : 0)); },
        [&](double phase, double t) {
            // The second oscillator runs 0.3 percent sharp and without vibrato, so the two drift
            // against each other; at 440 Hz they beat about 1.3 times a second.
            phase2 += freq * 1.003 / kRate;
            double v = 0.5 * pulse(phase, 0.35) + 0.4 * pulse(phase2, 0.5) + 0.25 * saw(phase * 0.5);
            return lp(v) * adsr(t, hold, 0.015, 0.1, 0.75, 0.08);
        });
    return w;
}

Wave pluck(double freq, double hold, double brightness, uint32_t seed) {
    // Karplus-Strong: a burst of noise circulating through a damped delay line
    Rng rng(seed);
    // The delay length sets the pitch, rounded to whole samples and kept to at least two.
    size_t period = std::max<size_t>(2, static_cast<size_t>(kRate / freq + 0.5));
    std::vector<double> line(period);
    Biquad shape = Biquad::lowpass(600 + 6000 * brightness);
    for (double &v : line) v = shape(rng.bi());
    Wave w(samplesFor(hold + 0.6));
    double damp = 0.996, prev = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        // A reference, because the averaged value goes back into the line for the next pass.
        // Averaging neighbours wears down high harmonics faster than low ones, so the tone dulls
        // as it rings. The old value is saved in out before it is overwritten.
        double &cur = line[i % period];
        double out = cur;
        cur = damp * 0.5 * (cur + prev);
        prev = out;
        double gate = t < hold ? 1 : std::max(0.0, 1 - (t - hold) / 0.6);
        w[i] = static_cast<float>(out * gate);
    }
    return w;
}

Wave bass(double freq, double hold) {
    Biquad lp = Biquad::lowpass(900);
    return run(
        hold + 0.1, [&](double) { return freq; },
        [&](double phase, double t) {
            double v = 0.7 * tri(phase) + 0.3 * saw(phase);
            return lp(v) * adsr(t, hold, 0.005, 0.25, 0.55, 0.1);
        });
}

Wave bell(double freq, double hold) {
    // two-operator FM with an inharmonic ratio and a fading index
    double len = std::max(hold, 1.2);
    // A hold below 1.2 seconds doesn't shorten the note; the decay shapes its ending.
    Wave w(samplesFor(len));
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        double index = 2.2 * std::exp(-t * 5);
        double mod = std::sin(kTwoPi * freq * 3.5 * t) * index;
        double env = std::min(1.0, t / 0.002) * std::exp(-t * 3.2);
        w[i] = static_cast<float>(std::sin(kTwoPi * freq * t + mod) * env);
    }
    return w;
}

Wave pad(double freq, double hold) {
    Biquad lp = Biquad::lowpass(1400);
    // Staggered starting phases keep the three saws from jumping together at the onset.
    double p2 = 0.3, p3 = 0.6;
    return run(
        hold + 0.5, [&](double) { return freq; },
        [&](double phase, double t) {
            p2 += freq * 1.004 / kRate, p3 += freq * 0.996 / kRate;
            double v = (saw(phase) + saw(p2) + saw(p3)) / 3;
            return lp(v) * adsr(t, hold, 0.35, 0.2, 0.85, 0.5);
        });
}

Wave chip(double freq, double hold, double duty) {
    return run(
        hold + 0.04, [&](double t) { return freq * (1 + (t > 0.15 ? 0.006 * std::sin(kTwoPi * 6 * t) : 0)); },
        [&](double phase, double t) {
            return pulse(phase, duty) * 0.6 * adsr(t, hold, 0.003, 0.08, 0.6, 0.04);
        });
}

Wave brass(double freq, double hold) {
    Biquad lp = Biquad::lowpass(2000);
    double p2 = 0;
    return run(
        hold + 0.12, [&](double) { return freq; },
        [&](double phase, double t) {
            p2 += freq * 1.002 / kRate;
            // the tone opens up over the attack, like a lip buzz
            double bright = std::min(1.0, t / 0.06);
            double v = (saw(phase) + saw(p2)) * 0.5 * (0.4 + 0.6 * bright) + 0.3 * std::sin(kTwoPi * phase);
            return lp(v) * adsr(t, hold, 0.03, 0.15, 0.8, 0.12);
        });
}

Wave musicBox(double freq) {
    Wave w(samplesFor(1.0));
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        // The upper partial dies three times as fast, leaving a nearly pure tone after the strike.
        double v = std::sin(kTwoPi * freq * t) * std::exp(-t * 4) +
                   0.3 * std::sin(kTwoPi * freq * 4.02 * t) * std::exp(-t * 12);
        w[i] = static_cast<float>(v * std::min(1.0, t / 0.001));
    }
    return w;
}

Wave whistle(double freq, double hold, uint32_t seed) {
    Rng rng(seed);
    Biquad breath = Biquad::bandpass(freq * 2, 4);
    return run(
        hold + 0.1, [&](double t) { return freq * (1 + (t > 0.2 ? 0.005 * std::sin(kTwoPi * 5 * t) : 0)); },
        [&](double phase, double t) {
            double v =
                std::sin(kTwoPi * phase) + 0.12 * std::sin(2 * kTwoPi * phase) + 0.5 * breath(rng.bi());
            return v * adsr(t, hold, 0.04, 0.1, 0.8, 0.1);
        });
}

Wave kick(double punch) {
    Wave w(samplesFor(0.35));
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        double f = 48 + 110 * punch * std::exp(-t * 30);
        // With punch 1 the pitch falls from 158 Hz towards 48. Summing the phase keeps the sweep
        // continuous and its pitch true, which multiplying a changing f by t would not.
        phase += f / kRate;
        w[i] = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t * 9) * std::min(1.0, t / 0.001));
    }
    return w;
}

Wave snare(uint32_t seed) {
    Rng rng(seed);
    Biquad hp = Biquad::highpass(1200);
    Wave w(samplesFor(0.22));
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        double body = std::sin(kTwoPi * 190 * t) * std::exp(-t * 30);
        double rattle = hp(rng.bi()) * std::exp(-t * 18);
        w[i] = static_cast<float>((0.5 * body + 0.7 * rattle) * std::min(1.0, t / 0.001));
    }
    return w;
}

Wave hat(uint32_t seed, double length) {
    Rng rng(seed);
    Biquad hp = Biquad::highpass(7000);
    Wave w(samplesFor(length + 0.02));
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        // Since exp(-4.6) is about 0.01, the hit is down to one percent at length, which must be
        // above zero.
        w[i] = static_cast<float>(hp(rng.bi()) * std::exp(-t * 4.6 / length));
    }
    return w;
}

Wave tom(double freq) {
    Wave w(samplesFor(0.45));
    double phase = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        phase += freq * (1 + 0.5 * std::exp(-t * 25)) / kRate;
        w[i] = static_cast<float>(std::sin(kTwoPi * phase) * std::exp(-t * 7) * std::min(1.0, t / 0.002));
    }
    return w;
}

Wave shaker(uint32_t seed) {
    Rng rng(seed);
    Biquad bp = Biquad::bandpass(5000, 1.5);
    Wave w(samplesFor(0.09));
    for (size_t i = 0; i < w.size(); ++i) {
        double t = timeOf(i);
        double env = std::min(1.0, t / 0.02) * std::exp(-t * 40);
        w[i] = static_cast<float>(bp(rng.bi()) * env);
    }
    return w;
}

void normalize(Wave &w, double peak) {
    float top = 0;
    for (float v : w) top = std::max(top, std::fabs(v));
    // A silent or empty wave is left as it is, avoiding a division by zero.
    if (top <= 0) return;
    for (float &v : w) v = static_cast<float>(v * peak / top);
}

// One gain for both channels preserves the stereo balance: peaks of 0.5 and 0.25 with a target of
// 0.9 become 0.9 and 0.45.
void normalize(Wave &left, Wave &right, double peak) {
    float top = 0;
    for (float v : left) top = std::max(top, std::fabs(v));
    for (float v : right) top = std::max(top, std::fabs(v));
    if (top <= 0) return;
    for (float &v : left) v = static_cast<float>(v * peak / top);
    for (float &v : right) v = static_cast<float>(v * peak / top);
}

// The nine effects. Each is short and has one clear job: the owl's call that
// starts a chance to chop, the chop, the ringing perfect chop, the end of
// play, and the menu and spare sounds.
#include "effects.h"

#include <cmath>
#include <functional>

#include "synth.h"

const char *const kEffectNames[9] = {"pelk", "hit1", "kan", "oo", "msg", "select", "sw", "jump", "puwa"};

namespace {

constexpr double kTwoPi = 2 * M_PI;

// A sound made sample by sample from f(t).
Wave shape(double seconds, const std::function<double(double)> &f) {
    Wave w(samplesFor(seconds));
    for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<float>(f(timeOf(i)));
    return w;
}

void mixInto(Wave &dst, const Wave &src, double at, double gain) {
    size_t start = samplesFor(at);
    if (dst.size() < start + src.size()) dst.resize(start + src.size());
    for (size_t i = 0; i < src.size(); ++i) dst[start + i] += static_cast<float>(src[i] * gain);
}

// Short fade at the very end so nothing clicks when the sound stops.
void fadeTail(Wave &w, double seconds = 0.02) {
    size_t n = std::min(w.size(), samplesFor(seconds));
    for (size_t i = 0; i < n; ++i) w[w.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// One hoot of the owl: a round tone that starts at once, lifts a little in
// pitch and wavers.
Wave hoot(double freq, double length, uint32_t seed) {
    Rng rng(seed);
    Biquad breath = Biquad::bandpass(freq * 2, 3);
    double phase = 0;
    return shape(length, [&, freq, length](double t) {
        double f = freq * (1 + 0.1 * std::min(1.0, t / 0.04)) * (1 + 0.01 * std::sin(kTwoPi * 7 * t));
        phase += f / kRate;
        double env = std::min(1.0, t / 0.003) * (t > length - 0.08 ? (length - t) / 0.08 : 1.0);
        double v = std::sin(kTwoPi * phase) + 0.35 * std::sin(2 * kTwoPi * phase) +
                   0.1 * std::sin(3 * kTwoPi * phase);
        return (v * 0.8 + 0.25 * breath(rng.bi())) * env;
    });
}

// A chop: the crack of the blade and the thump of wood.
Wave chop(uint32_t seed) {
    Rng rng(seed);
    Biquad crack = Biquad::bandpass(2000, 1.2);
    Biquad wood = Biquad::bandpass(420, 3);
    double phase = 0;
    return shape(0.3, [&](double t) {
        double noise = rng.bi();
        double c = crack(noise) * std::exp(-t * 60) * 2.5;
        double k = wood(noise) * std::exp(-t * 22) * 3;
        phase += (95 + 120 * std::exp(-t * 35)) / kRate;
        double thump = std::sin(kTwoPi * phase) * std::exp(-t * 16);
        return (c + k + thump) * std::min(1.0, t / 0.0005);
    });
}

Wave makeCue() {
    Wave w;
    mixInto(w, hoot(620, 0.26, 3), 0, 1.0);
    mixInto(w, hoot(540, 0.2, 4), 0.3, 0.8);
    return w;
}

Wave makePerfect() {
    // a bright bell-like clang over the chop; partials of a struck bar
    const double f0 = 1046.5;
    const double ratios[4] = {1, 2.76, 5.40, 8.93}, decays[4] = {3.2, 5, 9, 15},
                 gains[4] = {1, 0.6, 0.35, 0.2};
    Wave w = shape(1.1, [&](double t) {
        double v = 0;
        for (int i = 0; i < 4; ++i)
            v += gains[i] * std::sin(kTwoPi * f0 * ratios[i] * t) * std::exp(-t * decays[i]);
        return v * std::min(1.0, t / 0.001);
    });
    mixInto(w, chop(21), 0, 0.6);
    return w;
}

Wave makeEnd() {
    // three falling bell strokes and a long low one
    Wave w;
    const double notes[4] = {79, 76, 72, 60};  // G5 E5 C5 C4
    for (int i = 0; i < 4; ++i) mixInto(w, bell(noteFreq(notes[i]), 1.0), i * 0.16, i == 3 ? 0.8 : 0.6);
    w.resize(samplesFor(1.7));
    return w;
}

Wave makeSelect() {
    return shape(0.08, [](double t) {
        double f = t < 0.03 ? 1318.5 : 1760;
        double square = std::sin(kTwoPi * f * t) > 0 ? 1 : -1;
        return square * 0.5 * std::exp(-t * 25) * std::min(1.0, t / 0.001);
    });
}

Wave makeMessage() {
    Wave w;
    mixInto(w, bell(noteFreq(88), 0.3), 0, 0.6);     // E6
    mixInto(w, bell(noteFreq(93), 0.3), 0.09, 0.6);  // A6
    w.resize(samplesFor(0.5));
    return w;
}

Wave makeSwoosh() {
    Rng rng(41);
    Biquad bp = Biquad::bandpass(600, 2);
    int step = 0;
    return shape(0.3, [&](double t) {
        if (step++ % 32 == 0) bp.retune(Biquad::bandpass(600 * std::pow(6.0, t / 0.3), 2));
        double env = std::sin(M_PI * t / 0.3);
        return bp(rng.bi()) * env * env * 3;
    });
}

Wave makeJump() {
    double phase = 0;
    return shape(0.22, [&](double t) {
        phase += 300 * std::pow(3.0, t / 0.22) / kRate;
        double square = std::fmod(phase, 1.0) < 0.5 ? 1 : -1;
        return square * 0.45 * (1 - t / 0.22) * std::min(1.0, t / 0.002);
    });
}

Wave makePuwa() {
    // a soft bubble: pitch bends up then settles, with a wah on top
    double phase = 0;
    return shape(0.4, [&](double t) {
        double bend = t < 0.12 ? 220 + 380 * (t / 0.12) : 600 - 220 * std::min(1.0, (t - 0.12) / 0.2);
        phase += bend * (1 + 0.03 * std::sin(kTwoPi * 18 * t)) / kRate;
        double v = std::sin(kTwoPi * phase) + 0.4 * std::sin(2 * kTwoPi * phase) * std::sin(kTwoPi * 6 * t);
        return v * std::min(1.0, t / 0.01) * (t > 0.3 ? (0.4 - t) / 0.1 : 1.0);
    });
}

}  // namespace

std::vector<float> renderEffect(const std::string &name) {
    Wave w;
    if (name == "oo")
        w = makeCue();
    else if (name == "hit1")
        w = chop(7);
    else if (name == "kan")
        w = makePerfect();
    else if (name == "pelk")
        w = makeEnd();
    else if (name == "select")
        w = makeSelect();
    else if (name == "msg")
        w = makeMessage();
    else if (name == "sw")
        w = makeSwoosh();
    else if (name == "jump")
        w = makeJump();
    else if (name == "puwa")
        w = makePuwa();
    normalize(w, kEffectPeak);
    fadeTail(w);
    return w;
}

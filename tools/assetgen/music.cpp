// The seven music pieces, written out note by note.
//
// Melodies are strings with one token per step: a note name ("F#5"), "-" to
// hold the previous note or "." for a rest; "|" between bars is only for the
// eye. Chords are given one per bar ("G", "Em", "D7", "Fmaj7", "Am7").
#include "music.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "synth.h"

namespace {

using Voice = std::function<Wave(double freq, double hold, uint32_t seed)>;

struct Chord {
    int root;                // MIDI number in the octave from C3
    std::vector<int> tones;  // semitones above the root
};

// Takes the text by value so that the marks can be blanked in place. Reading with >> skips runs of
// spaces, so uneven spacing gives no empty tokens, and blank text gives an empty list.
std::vector<std::string> tokens(std::string text) {
    std::replace(text.begin(), text.end(), '|', ' ');  // bar lines are only for the eye
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

// Splits each symbol into a root of one or two characters and a kind: "Fmaj7" becomes the root
// "F3" and the kind "maj7". The pieces index the result by bar number without a check, so a chord
// text needs one symbol for each bar of its song.
std::vector<Chord> chords(const std::string &text) {
    std::vector<Chord> out;
    for (const std::string &t : tokens(text)) {
        size_t n = (t.size() > 1 && (t[1] == '#' || t[1] == 'b')) ? 2 : 1;
        Chord c{noteNumber(t.substr(0, n) + "3"), {}};
        std::string kind = t.substr(n);
        // A bare root and an unknown kind both end in the last branch and become a major triad, so
        // a misspelt kind raises no error.
        if (kind == "m")
            c.tones = {0, 3, 7};
        else if (kind == "7")
            c.tones = {0, 4, 7, 10};
        else if (kind == "maj7")
            c.tones = {0, 4, 7, 11};
        else if (kind == "m7")
            c.tones = {0, 3, 7, 10};
        else
            c.tones = {0, 4, 7};
        out.push_back(c);
    }
    return out;
}

// A stereo mix on a grid of equal steps. The melody, pattern and drum helpers all turn a bar and
// step into seconds and mix finished waves in through add(); finish() closes the loop and hands
// out the result, so it comes last.
class Song {
   public:
    // Works out the step first, then the length, then the buffers with room for the tail. With 100
    // bpm, 2 steps per beat, 4 beats and 6 bars, a step is 0.3 s, a bar 2.4 s and the piece 14.4
    // s.
    Song(double bpm, int stepsPerBeat, int beatsPerBar, int bars)
        : step_(60.0 / bpm / stepsPerBeat),
          stepsPerBar_(stepsPerBeat * beatsPerBar),
          bars_(bars),
          length_(samplesFor(step_ * stepsPerBar_ * bars)),
          left_(length_ + samplesFor(kTail)),
          right_(left_.size()) {}

    int stepsPerBar() const { return stepsPerBar_; }
    int bars() const { return bars_; }
    // Start of a step in seconds from the beginning of the piece. stepTime(1, 0) is therefore also
    // the length of one bar, which the pieces use for held chords.
    double stepTime(int bar, int step) const { return (bar * stepsPerBar_ + step) * step_; }

    // Adds w to what is already there, so the order of calls hardly matters. Samples beyond the
    // tail are dropped.
    void add(const Wave &w, double at, double gain, double pan) {
        size_t start = samplesFor(at);
        // Pan runs from -1 (left) to 1 (right) and only lowers the far side: 0 leaves both at full
        // gain, 0.2 gives 0.8 of it on the left and all of it on the right.
        double gl = gain * std::min(1.0, 1 - pan), gr = gain * std::min(1.0, 1 + pan);
        for (size_t i = 0; i < w.size() && start + i < left_.size(); ++i) {
            left_[start + i] += static_cast<float>(w[i] * gl);
            right_[start + i] += static_cast<float>(w[i] * gr);
        }
    }

    // A melody from bar `fromBar` on, one token per step.
    void line(const std::string &text, int fromBar, const Voice &voice, double gain, double pan,
              int transpose = 0) {
        // Time comes from the token's index alone. Bar marks are already gone, so one token too
        // few or too many in a bar shifts the whole rest of the melody.
        std::vector<std::string> t = tokens(text);
        for (size_t i = 0; i < t.size(); ++i) {
            // Only tokens with a note number of 0 or more start a sound. The loop also visits the
            // hold marks counted below, and they have to be skipped here like rests.
            int midi = noteNumber(t[i]);
            if (midi < 0) continue;
            // Counts the note itself and the hold marks right after it: "F#5 - - - A5" gives 4.
            size_t held = 1;
            while (i + held < t.size() && t[i + held] == "-") ++held;
            double at = fromBar * stepsPerBar_ * step_ + static_cast<double>(i) * step_;
            // The note is held for 92% of its steps, which leaves a small gap before the next one:
            // 4 steps of 0.3 s give 1.104 s. The seed depends only on the position, so each run
            // renders the same sound.
            add(voice(noteFreq(midi + transpose), static_cast<double>(held) * step_ * 0.92,
                      static_cast<uint32_t>(i * 31 + fromBar)),
                at, gain, pan);
        }
    }

    // Calls play(symbol, bar, step) for every non-rest symbol of a one-bar
    // pattern, repeated over the bars [from, to).
    void pattern(const std::string &steps, int from, int to,
                 const std::function<void(char, int, int)> &play) {
        // A pattern longer than a bar is cut at the bar line, and a shorter one leaves the
        // remaining steps silent.
        for (int bar = from; bar < to; ++bar)
            for (int s = 0; s < static_cast<int>(steps.size()) && s < stepsPerBar_; ++s)
                if (steps[s] != '.') play(steps[s], bar, s);
    }

    // Folds what rings past the end back onto the start, so the piece loops
    // seamlessly, and levels it.
    StereoTrack finish() {
        // Sample length_ + k is added to sample k, where it would sound when the piece starts
        // over. The piece has to be longer than the tail for all of it to land inside.
        for (size_t i = length_; i < left_.size(); ++i) {
            left_[i - length_] += left_[i];
            right_[i - length_] += right_[i];
        }
        // The tail may be cut off only after it has been folded in. Levelling follows, because the
        // fold can raise the peaks at the start.
        left_.resize(length_);
        right_.resize(length_);
        normalize(left_, right_, kMusicPeak);
        return {left_, right_};
    }

   private:
    // Seconds of room after the last bar for notes that still ring.
    static constexpr double kTail = 3.0;
    // The constructor computes each of these from earlier ones, and members are initialised in the
    // order declared here, so keep that order.
    double step_;
    int stepsPerBar_, bars_;
    // Samples in the looped part, without the tail.
    size_t length_;
    Wave left_, right_;
};

// Chord tone `degree` (0 root, 1 third, 2 fifth, 3 seventh or octave) in
// octave `octave` above the chord's own (C3) octave.
double tone(const Chord &c, int degree, int octave = 0) {
    // Degrees past the last chord tone wrap round an octave higher. Degree 3 of a triad {0, 4, 7}
    // is 0 + 12, the octave, while in a seventh chord it is the seventh itself.
    int n = static_cast<int>(c.tones.size());
    int semis = degree < n ? c.tones[degree] : c.tones[degree % n] + 12 * (degree / n);
    return noteFreq(c.root + semis + 12 * octave);
}

// Standard drum lanes: K kick, S snare, H hat, O open hat, s shaker, T/t toms.
void drums(Song &song, const std::string &pattern, int from, int to, double gain) {
    song.pattern(pattern, from, to, [&](char c, int bar, int step) {
        double at = song.stepTime(bar, step);
        // Different steps get different seeds as long as a bar has at most 64 steps: bar 7, step 4
        // gives 453.
        uint32_t seed = static_cast<uint32_t>(bar * 64 + step + 1);
        // The factors balance the lanes against the kick, so callers set one gain for a whole
        // pattern. Symbols not listed are silent.
        switch (c) {
            case 'K':
                song.add(kick(), at, gain, 0);
                break;
            case 'S':
                song.add(snare(seed), at, gain * 0.55, 0.05);
                break;
            case 's':
                song.add(shaker(seed), at, gain * 0.25, 0.3);
                break;
            case 'H':
                song.add(hat(seed), at, gain * 0.22, -0.25);
                break;
            case 'O':
                song.add(hat(seed, 0.2), at, gain * 0.2, -0.25);
                break;
            case 'T':
                song.add(tom(110), at, gain * 0.6, -0.2);
                break;
            case 't':
                song.add(tom(150), at, gain * 0.5, 0.2);
                break;
            default:
                break;
        }
    });
}

// These fit the instruments to the one signature that line() calls. Only the whistle uses the
// seed, and the music box ignores the hold time too.
const Voice kAccordion = [](double f, double hold, uint32_t) { return accordion(f, hold); };
const Voice kBell = [](double f, double hold, uint32_t) { return bell(f, hold); };
const Voice kChip = [](double f, double hold, uint32_t) { return chip(f, hold, 0.25); };
const Voice kBrass = [](double f, double hold, uint32_t) { return brass(f, hold); };
const Voice kMusicBox = [](double f, double, uint32_t) { return musicBox(f); };
const Voice kWhistle = [](double f, double hold, uint32_t seed) { return whistle(f, hold, seed); };

// 01: dawn in the clearing. Harp-like arpeggios under a slow bell tune.
StereoTrack dawn() {
    Song song(100, 2, 4, 6);
    auto ch = chords("D Bm G A G A");
    song.line(
        "F#5 - - - A5 - - - | B5 - - - A5 - F#5 - | G5 - - - D5 - - - |"
        "E5 - - - C#5 - E5 - | D5 - B4 - D5 - G5 - | F#5 - - - E5 - - -",
        0, kBell, 0.35, 0.2);
    // The digits are chord degrees for tone(); 3 gives the octave here, as all the chords are
    // triads.
    song.pattern("01231232", 0, song.bars(), [&](char c, int bar, int step) {
        song.add(pluck(tone(ch[bar], c - '0', 1), 0.5, 0.5, static_cast<uint32_t>(step + bar * 8)),
                 song.stepTime(bar, step), 0.35, -0.3);
    });
    for (int bar = 0; bar < song.bars(); ++bar) {
        double hold = song.stepTime(1, 0) * 0.95;
        // Spreads the triad across the stereo field: root at pan -1, third at 0, fifth at 1.
        for (int d = 0; d < 3; ++d)
            song.add(pad(tone(ch[bar], d), hold), song.stepTime(bar, 0), 0.12, d - 1.0);
        song.add(bass(tone(ch[bar], 0, -1), hold * 0.5), song.stepTime(bar, 0), 0.4, 0);
    }
    return song.finish();
}

// 02: the main theme, a quick folk reel for the title and the whole play.
StereoTrack mainTheme() {
    Song song(132, 2, 4, 16);
    auto ch = chords("G D Em C G D C D | Em C G D C D G D");
    // Kept in a variable because the whistle reuses its second half, found by searching for the
    // first notes of the ninth bar. If those notes change, the search text must change too: a
    // failed find makes substr throw.
    const std::string tune =
        "D5 - B4 G4 B4 D5 G5 - | F#5 - E5 D5 A4 - D5 - | E5 - G5 E5 B4 - E5 D5 | C5 - E5 G5 E5 - D5 C5 |"
        "B4 - D5 G5 B5 - A5 G5 | F#5 E5 D5 E5 F#5 - A5 - | G5 - E5 C5 D5 - B4 G4 | A4 - F#4 A4 D5 - - - |"
        "E5 - B4 E5 G5 - F#5 E5 | G5 - E5 C5 E5 - G5 - | D5 - B4 D5 G5 - B5 - | A5 - F#5 D5 A4 - - - |"
        "E5 - G5 E5 C5 - E5 G5 | F#5 - A5 F#5 D5 - F#5 A5 | B5 - G5 D5 B4 D5 G5 - | F#5 E5 D5 C5 B4 A4 F#4 "
        "A4";
    song.line(tune, 0, kAccordion, 0.42, 0.15);
    // the second half gets a whistle an octave below, for lift
    song.line(tune.substr(tune.find("E5 - B4 E5")), 8, kWhistle, 0.12, -0.35, -12);
    // bass on the beats 1 and 3, strummed chords on 2 and 4
    song.pattern("R...F...", 0, song.bars(), [&](char c, int bar, int step) {
        // R plays the root and F the fifth, both an octave below the chord.
        song.add(bass(tone(ch[bar], c == 'R' ? 0 : 2, -1), 0.4), song.stepTime(bar, step), 0.55, 0);
    });
    song.pattern("..x...x.", 0, song.bars(), [&](char, int bar, int step) {
        // Each string starts 8 ms after the one before, so the chord sounds strummed, and the
        // three are panned from left to right.
        for (int d = 0; d < 3; ++d)
            song.add(pluck(tone(ch[bar], d, 1), 0.25, 0.7, static_cast<uint32_t>(bar * 16 + step * 3 + d)),
                     song.stepTime(bar, step) + d * 0.008, 0.22, -0.3 + 0.3 * d);
    });
    // A pattern holds one symbol per step, so drums that coincide, such as hat and snare on step
    // 2, need calls of their own.
    drums(song, "K.H.K.H.", 0, song.bars(), 0.6);
    drums(song, "..S...S.", 0, song.bars(), 0.6);
    drums(song, ".s.s.s.s", 0, song.bars(), 0.6);
    // fills at the end of each half
    drums(song, "....SSSS", 7, 8, 0.45);
    // Bars count from 0, so 15 is the last of the sixteen. The fill sounds on top of the regular
    // lanes.
    drums(song, "....TTtt", 15, 16, 0.6);
    return song.finish();
}

// 03: deep woods. A minor pluck ostinato, low toms and a breathy whistle.
StereoTrack deepWoods() {
    Song song(100, 2, 4, 6);
    auto ch = chords("Am F G Am Dm E");
    song.line(
        "E5 - - - . . D5 C5 | C5 - A4 - . . G4 A4 | B4 - - - D5 - B4 - |"
        "A4 - - - . . . . | F5 - - - E5 - D5 - | E5 - - - G#4 - B4 -",
        0, kWhistle, 0.3, 0.1);
    song.pattern("02120212", 0, song.bars(), [&](char c, int bar, int step) {
        song.add(pluck(tone(ch[bar], c - '0', 0), 0.3, 0.3, static_cast<uint32_t>(bar * 8 + step)),
                 song.stepTime(bar, step), 0.4, -0.25);
    });
    for (int bar = 0; bar < song.bars(); ++bar) {
        double hold = song.stepTime(1, 0) * 0.95;
        // Pans the root to 0.6, the third to 0 and the fifth to -0.6.
        for (int d = 0; d < 3; ++d)
            song.add(pad(tone(ch[bar], d), hold), song.stepTime(bar, 0), 0.1, 0.6 - 0.6 * d);
        song.add(bass(tone(ch[bar], 0, -1), hold * 0.7), song.stepTime(bar, 0), 0.45, 0);
    }
    drums(song, "T.....t.", 0, song.bars(), 0.7);
    drums(song, "..s...s.", 0, song.bars(), 0.5);
    return song.finish();
}

// 04: chop chop. A fast chip tune with bouncing octave bass.
StereoTrack chopChop() {
    Song song(160, 2, 4, 8);
    auto ch = chords("C Am F G C Am F G7");
    song.line(
        "C5 E5 G5 E5 C6 - G5 - | A5 - E5 - C5 E5 A5 - | F5 A5 C6 A5 F5 - C5 - | D5 - G5 - B5 - D6 - |"
        "E6 - C6 - G5 - E5 - | C6 - A5 - E5 - C5 - | F5 - A5 - C6 A5 F5 A5 | G5 - - - B4 - D5 -",
        0, kChip, 0.3, 0.1);
    song.pattern("RORORORO", 0, song.bars(), [&](char c, int bar, int step) {
        // R is the root an octave down and O the root itself. At 0.12 s the note is shorter than
        // the 0.1875 s step, so the bass stays detached.
        song.add(chip(tone(ch[bar], 0, c == 'R' ? -1 : 0), 0.12, 0.5), song.stepTime(bar, step), 0.25, -0.1);
    });
    song.pattern(".x.x.x.x", 0, song.bars(), [&](char, int bar, int step) {
        // Steps 1, 3, 5 and 7 give the degrees 0, 1, 2 and 0.
        song.add(chip(tone(ch[bar], (step / 2) % 3, 1), 0.06, 0.125), song.stepTime(bar, step), 0.1, 0.4);
    });
    drums(song, "K...K.K.", 0, song.bars(), 0.7);
    drums(song, "..S...S.", 0, song.bars(), 0.7);
    drums(song, "HHHHHHHO", 0, song.bars(), 0.7);
    return song.finish();
}

// 05: fanfare for a good round.
StereoTrack fanfare() {
    Song song(112, 2, 4, 4);
    auto ch = chords("C F G C");
    song.line("G4 - C5 - E5 - G5 - | A5 - - - F5 - A5 - | G5 - F5 - E5 - D5 - | C5 - - - - - - -", 0, kBrass,
              0.4, 0.1);
    // A second, lower part in the same rhythm, quieter and on the other side.
    song.line("E4 - G4 - C5 - E5 - | F5 - - - C5 - F5 - | D5 - D5 - C5 - B4 - | G4 - - - - - - -", 0, kBrass,
              0.25, -0.3);
    song.pattern("x..x..x.", 0, song.bars(), [&](char, int bar, int step) {
        song.add(bass(tone(ch[bar], 0, -1), 0.2), song.stepTime(bar, step), 0.5, 0);
    });
    // Kick and snare stop one bar early to leave the last bar to the tom roll.
    drums(song, "K..K..K.", 0, song.bars() - 1, 0.7);
    drums(song, "TtTtTTtt", 3, 4, 0.5);
    drums(song, "..S...SS", 0, song.bars() - 1, 0.5);
    return song.finish();
}

// 06: a music-box waltz.
StereoTrack waltz() {
    // Three beats of two steps make six steps per bar, so the melody and the pattern count in
    // sixes.
    Song song(150, 2, 3, 8);
    auto ch = chords("G D7 G C G D7 G G");
    song.line(
        "B5 - - - D6 - | C6 - A5 - F#5 - | G5 - B5 - D6 - | E6 - - - C6 - |"
        "D6 - B5 - G5 - | A5 - C6 - F#5 - | G5 - - - - - | D5 - G5 - B5 -",
        0, kMusicBox, 0.4, 0.1);
    song.pattern("R.c.c.", 0, song.bars(), [&](char c, int bar, int step) {
        if (c == 'R') {
            song.add(bass(tone(ch[bar], 0, -1), 0.3), song.stepTime(bar, step), 0.45, 0);
        } else {
            // Starts at degree 1 because the bass already has the root; only third and fifth are
            // plucked on beats 2 and 3.
            for (int d = 1; d < 3; ++d)
                song.add(pluck(tone(ch[bar], d, 1), 0.2, 0.4, static_cast<uint32_t>(bar * 6 + step + d)),
                         song.stepTime(bar, step), 0.18, -0.3);
        }
    });
    return song.finish();
}

// 07: night over the forest. Slow pads and a few bell notes.
StereoTrack night() {
    Song song(72, 2, 4, 4);
    auto ch = chords("Fmaj7 Em7 Dm7 Cmaj7");
    song.line("A5 - - - G5 - - - | G5 - - - E5 - - - | F5 - - - D5 - C5 - | E5 - - - - - - -", 0, kBell, 0.3,
              0.2);
    for (int bar = 0; bar < song.bars(); ++bar) {
        double hold = song.stepTime(1, 0) * 0.98;
        // Four voices, one for each tone of the seventh chords, panned from 0.5 to -0.5.
        for (int d = 0; d < 4; ++d)
            song.add(pad(tone(ch[bar], d), hold), song.stepTime(bar, 0), 0.12, 0.5 - d / 3.0);
        song.add(bass(tone(ch[bar], 0, -1), hold * 0.8), song.stepTime(bar, 0), 0.35, 0);
    }
    song.pattern("0.1.2.3.", 0, song.bars(), [&](char c, int bar, int step) {
        song.add(pluck(tone(ch[bar], c - '0', 1), 0.4, 0.2, static_cast<uint32_t>(bar * 8 + step)),
                 song.stepTime(bar, step), 0.15, -0.4);
    });
    return song.finish();
}

}  // namespace

// Any number without a case gets the last piece. A further piece needs a case here as well as a
// higher kMusicCount, which sets how many files are written.
StereoTrack renderMusic(int n) {
    switch (n) {
        case 1:
            return dawn();
        case 2:
            return mainTheme();
        case 3:
            return deepWoods();
        case 4:
            return chopChop();
        case 5:
            return fanfare();
        case 6:
            return waltz();
        default:
            return night();
    }
}

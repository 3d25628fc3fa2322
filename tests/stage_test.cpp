// stage_test.cpp - the timing game, run frame by frame on the virtual clock
// with scripted input: its records, the effects it plays, the files it
// writes and the pixels it presents.
//
// Frames are those of the harness: the stage's first frame is frame 0, its
// two start frames are 0 and 1, and play frame p (counted from 1) is frame
// p + 1. A push "at frame f" is held during frame f - 1, sampled at the end
// of it and acted on in frame f.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "audio/util_snd.h"
#include "platform/function.h"
#include "platform/variant.h"
#include "shell/scene.h"
#include "stage/act.h"
#include "stage/act_internal.h"
#include "stage/act_shot.h"
#include "support/audio_log.h"
#include "support/harness.h"

namespace {

constexpr int kPlayFrames = 3600;
constexpr int kCuePeriod = 121;
constexpr int kSwingFrames = 29;  // the push frame and the 28 after it
constexpr int kAlertFrames = 59;  // the cue frame and the 58 after it

int PlayFrame(int p) { return p + 1; }
int CueFrame(int n) { return PlayFrame(kCuePeriod * n); }
constexpr int kLastPlayFrame = kPlayFrames + 1;
constexpr int kFirstResultsFrame = kLastPlayFrame + 1;

// Holds the action key (Z on the desktop, button 13 on the handheld) so that
// the stage acts on it in frame `frame`, for `frames` frames.
void PushAt(int frame, int frames = 1) {
    if (kHandheld) {
        ScriptHoldButton(13, frame - 1, frames);
    } else {
        ScriptHoldKey(SDLK_z, frame - 1, frames);
    }
}

// --- reading the screen

enum Slot { kSprites = 1, kBack = 2, kClear = 3, kFont = 18 };

bool Shows(int x, int y, int slot, int sx, int sy, int w, int h) {
    return ScreenMatches(x, y, GetBitmapSurface(slot), sx, sy, w, h);
}

int OpaquePixels(SDL_Surface *s, int sx, int sy, int w, int h) {
    const bool keyed = (s->flags & SDL_SRCCOLORKEY) != 0;
    int n = 0;
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            const Uint8 v = static_cast<Uint8 *>(s->pixels)[(sy + j) * s->pitch + sx + i];
            if (!keyed || v != s->format->colorkey) n++;
        }
    }
    return n;
}

// The digits of the stage's font shown at (x, y): of the glyphs that match,
// the one with most pixels (a glyph can hide inside a bigger one); '?' where
// none does.
std::string DigitsAt(int x, int y, int count) {
    SDL_Surface *font = GetBitmapSurface(kFont);
    std::string out;
    for (int k = 0; k < count; k++) {
        char best = '?';
        int bestPixels = -1;
        for (int d = 0; d < 10; d++) {
            if (!ScreenMatches(x + 10 * k, y, font, 10 * d, 0, 10, 8)) continue;
            const int pixels = OpaquePixels(font, 10 * d, 0, 10, 8);
            if (pixels > bestPixels) {
                best = static_cast<char>('0' + d);
                bestPixels = pixels;
            }
        }
        out += best;
    }
    return out;
}

std::string Padded(int value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", digits, value);
    return buf;
}

// The top 34 rows of the character: no effect crosses them except a rising
// pop-up, which the observer tells apart.
bool ShowsReady() { return Shows(150, 100, kSprites, 128, 0, 64, 34); }
bool ShowsSwing() { return Shows(150, 100, kSprites, 192, 0, 64, 34); }
bool ShowsLog() { return Shows(150, 164, kSprites, 0, 32, 32, 32); }
bool ShowsAlert() { return Shows(80, 132, kSprites, 160, 96, 64, 64); }

// Where a live pop-up was drawn this frame: its record has already risen by
// the frame's step.
int DrawnY(const PShotF2 &p) { return p.y + (p.age - 1) / 10; }

// True when a live pop-up was drawn across the character's top rows.
bool PopupOverCharacter() {
    for (const PShotF2 &p : pshotf2) {
        if (p.active != 1) continue;
        if (DrawnY(p) < 134 && DrawnY(p) + 8 > 100) return true;
    }
    return false;
}

// --- one frame as the tests see it

struct Frame {
    int player[PLAYER_MAX];
    bool ready, swing, log, alert, popupOver;
    std::vector<int> effects;  // effect slots played in this frame
    int musicHalts;
};

// A clean machine; the handheld's controls are its joystick.
void FreshScript() {
    ScriptReset();
    if (kHandheld) ScriptAttachJoystick();
}

class StageTest : public ::testing::Test {
   protected:
    void SetUp() override { FreshScript(); }

    void TearDown() override { Shutdown(); }

    void Shutdown() {
        if (booted_) ShutdownGame();
        booted_ = false;
    }

    // Starts the game from the run tree and learns which sample each effect
    // slot holds.
    void Boot() {
        BootGame();
        booted_ = true;
        for (int slot : {SE_END, SE_HIT, SE_PERFECT, SE_CUE}) {
            AudioLogClear();
            soundPlaySe(slot);
            const void *chunk = nullptr;
            for (const AudioCall &c : AudioLog())
                if (c.kind == AudioCall::PlaySe) chunk = c.chunk_or_music;
            ASSERT_NE(chunk, nullptr) << "effect " << slot << " is not heard";
            chunkSlot_[chunk] = slot;
        }
        soundStopSeAll();
        AudioLogClear();
    }

    // Runs the stage as the scene manager would, recording every frame;
    // `extra` sees each frame while its screen is still presented.
    void Run(const std::function<void(int)> &extra = nullptr) {
        ScriptSetFrameLimit(6000);
        size_t seen = 0;
        ScriptOnFrame([&](int f) {
            Frame fr{};
            std::memcpy(fr.player, player, sizeof player);
            fr.ready = ShowsReady();
            fr.swing = ShowsSwing();
            fr.log = ShowsLog();
            fr.alert = ShowsAlert();
            fr.popupOver = PopupOverCharacter();
            for (; seen < AudioLog().size(); seen++) {
                const AudioCall &c = AudioLog()[seen];
                if (c.kind == AudioCall::PlaySe) {
                    auto it = chunkSlot_.find(c.chunk_or_music);
                    fr.effects.push_back(it == chunkSlot_.end() ? -1 : it->second);
                }
                if (c.kind == AudioCall::HaltMusic) fr.musicHalts++;
                if (c.kind == AudioCall::PlayMusic) musicStarts_++;
            }
            ASSERT_EQ(static_cast<int>(frames_.size()), f);
            frames_.push_back(fr);
            if (extra) extra(f);
        });
        g_scene = SCENE_STAGE;
        act_main();
        ScriptOnFrame(nullptr);
    }

    // Frames in which effect `slot` was played.
    std::vector<int> FramesOf(int slot) const {
        std::vector<int> out;
        for (size_t f = 0; f < frames_.size(); f++)
            for (int e : frames_[f].effects)
                if (e == slot) out.push_back(static_cast<int>(f));
        return out;
    }

    int Field(int frame, int field) const { return frames_.at(static_cast<size_t>(frame)).player[field]; }

    TempRunDir dir_{true};
    std::map<const void *, int> chunkSlot_;
    std::vector<Frame> frames_;
    int musicStarts_ = 0;
    bool booted_ = false;
};

// --- the play without input

TEST_F(StageTest, NoInputSounds29CuesAndEndsAfter3600PlayFrames) {
    Boot();
    std::map<int, std::string> time, score, finalScore;
    std::map<int, bool> clearShown;
    ScriptQuitAt(kFirstResultsFrame + 2);
    Run([&](int f) {
        if (f == PlayFrame(1) || f == PlayFrame(60) || f == PlayFrame(61) || f == kLastPlayFrame)
            time[f] = DigitsAt(150, 42, 2);
        if (f == PlayFrame(1) || f == kLastPlayFrame) score[f] = DigitsAt(120, 10, 9);
        if (f >= kLastPlayFrame) {
            SDL_Surface *clear = GetBitmapSurface(kClear);
            clearShown[f] = Shows(0, 0, kClear, 0, 0, clear->w, 70);
            finalScore[f] = DigitsAt(190, 70, 8);
        }
    });

    std::vector<int> cues;
    for (int n = 1; n <= 29; n++) cues.push_back(CueFrame(n));
    const std::vector<int> sounded = FramesOf(SE_CUE);
    ASSERT_FALSE(sounded.empty());
    EXPECT_EQ(sounded.back(), PlayFrame(3509)) << "the last cue sounds 3509 frames into the play";
    EXPECT_EQ(sounded, cues);
    EXPECT_TRUE(FramesOf(SE_HIT).empty());
    EXPECT_TRUE(FramesOf(SE_PERFECT).empty());
    EXPECT_EQ(FramesOf(SE_END), std::vector<int>{kLastPlayFrame});
    // The piece starts at entry and stops with the end sound; without the
    // piece in the run tree there is nothing to start or stop.
    const bool piece = FileExists("sound/bgm/02.ogg");
    EXPECT_TRUE(piece) << "the run tree lacks the stage's music";
    EXPECT_EQ(musicStarts_, piece ? 1 : 0);
    for (size_t f = 0; f < frames_.size(); f++) {
        EXPECT_EQ(frames_[f].musicHalts, piece && static_cast<int>(f) == kLastPlayFrame ? 1 : 0)
            << "frame " << f;
        EXPECT_EQ(frames_[f].player[P_SCORE], 0);
    }

    // Time: 3600 at entry, one less each play frame, frozen after.
    EXPECT_EQ(Field(0, P_TIME_LEFT), kPlayFrames);
    EXPECT_EQ(Field(1, P_TIME_LEFT), kPlayFrames);
    for (int p = 1; p <= kPlayFrames; p++) ASSERT_EQ(Field(PlayFrame(p), P_TIME_LEFT), kPlayFrames - p);
    EXPECT_EQ(Field(kFirstResultsFrame + 1, P_TIME_LEFT), 0);
    EXPECT_EQ(time[PlayFrame(1)], "59");
    EXPECT_EQ(time[PlayFrame(60)], "59");
    EXPECT_EQ(time[PlayFrame(61)], "58");
    EXPECT_EQ(time[kLastPlayFrame], "00");
    EXPECT_EQ(score[PlayFrame(1)], "000000000");
    EXPECT_EQ(score[kLastPlayFrame], "000000000");

    // The results picture and the 8-digit score from the next frame on.
    EXPECT_FALSE(clearShown[kLastPlayFrame]);
    EXPECT_TRUE(clearShown[kFirstResultsFrame]);
    EXPECT_TRUE(clearShown[kFirstResultsFrame + 2]);
    EXPECT_EQ(finalScore[kFirstResultsFrame], "00000000");
}

// --- scoring

TEST_F(StageTest, PushAfterTheCueScoresByTheFramesLeft) {
    const struct {
        int after;  // frames after the cue frame
        int points;
        int effect;  // -1: none
    } cases[] = {
        {0, 1000, SE_PERFECT}, {1, 1000, SE_PERFECT}, {5, 1000, SE_PERFECT}, {9, 1000, SE_PERFECT},
        {10, 500, SE_HIT},     {11, 490, SE_HIT},     {30, 300, SE_HIT},     {58, 20, SE_HIT},
        {59, 10, SE_HIT},      {60, 0, -1},           {100, 0, -1},
    };
    Boot();
    for (const auto &c : cases) {
        SCOPED_TRACE("push " + std::to_string(c.after) + " frames after the cue");
        FreshScript();
        frames_.clear();
        const int push = CueFrame(1) + c.after;
        PushAt(push);
        ScriptQuitAt(push + 1);
        AudioLogClear();
        Run();

        EXPECT_EQ(Field(push - 1, P_SCORE), 0);
        EXPECT_EQ(Field(push, P_SCORE), c.points);
        // The cue sounds first when the push falls on its frame.
        std::vector<int> expectedEffects;
        if (c.after == 0) expectedEffects.push_back(SE_CUE);
        if (c.effect >= 0) expectedEffects.push_back(c.effect);
        EXPECT_EQ(frames_[push].effects, expectedEffects);
        int popups = 0, pieces = 0;
        for (const PShotF2 &p : pshotf2) popups += p.active;
        for (const PShotF &p : pshotf) pieces += p.active;
        EXPECT_EQ(popups, c.points > 0 ? 1 : 0);
        EXPECT_EQ(pieces, c.points > 0 ? 2 : 0);
        if (c.points > 0) {
            EXPECT_EQ(pshotf2[0].value, c.points);
        }
        // A hit or a miss, the push swings and waits for the next cue.
        EXPECT_EQ(Field(push, P_SWUNG), 1);
        EXPECT_EQ(Field(push, P_HIT_WINDOW), 0);
        EXPECT_EQ(Field(push, P_CUE_TIMER), 0);
        EXPECT_EQ(Field(push, P_SWING_TIMER), kSwingFrames);
    }
}

TEST_F(StageTest, SecondPushScoresNothingSwingsAgainAndDelaysTheCue) {
    Boot();
    const int hit = CueFrame(1) + 3;
    const int again = hit + 50;  // the pop-up has risen above the character
    PushAt(hit);
    PushAt(again);
    const int nextCue = again + kCuePeriod;
    ScriptQuitAt(nextCue + 1);
    Run();

    EXPECT_EQ(Field(hit, P_SCORE), 1000);
    EXPECT_EQ(Field(nextCue + 1, P_SCORE), 1000);
    EXPECT_EQ(FramesOf(SE_PERFECT), std::vector<int>{hit});
    EXPECT_TRUE(FramesOf(SE_HIT).empty());
    EXPECT_EQ(FramesOf(SE_CUE), (std::vector<int>{CueFrame(1), nextCue}));
    EXPECT_FALSE(frames_[again - 1].swing);
    ASSERT_FALSE(frames_[again].popupOver);
    EXPECT_TRUE(frames_[again].swing);
    EXPECT_EQ(Field(again, P_SWING_TIMER), kSwingFrames);
}

TEST_F(StageTest, HoldingTheKeyScoresOnce) {
    Boot();
    const int push = CueFrame(1);
    // Held through the next cue as well.
    PushAt(push, kCuePeriod + 40);
    ScriptQuitAt(push + kCuePeriod + 30);
    Run();

    EXPECT_EQ(FramesOf(SE_PERFECT), std::vector<int>{push});
    EXPECT_TRUE(FramesOf(SE_HIT).empty());
    EXPECT_EQ(FramesOf(SE_CUE), (std::vector<int>{CueFrame(1), push + kCuePeriod}));
    EXPECT_EQ(frames_.back().player[P_SCORE], 1000);
    EXPECT_FALSE(frames_[push + kSwingFrames].swing) << "the swing is not renewed while held";
}

TEST_F(StageTest, PushDuringTheStartFramesIsNotSeenInPlay) {
    const struct {
        int sampled;  // frame whose sample holds the push
        bool seen;
    } cases[] = {{0, false}, {1, false}, {2, true}};
    Boot();
    for (const auto &c : cases) {
        SCOPED_TRACE("push sampled in frame " + std::to_string(c.sampled));
        FreshScript();
        frames_.clear();
        PushAt(c.sampled + 1);
        ScriptQuitAt(PlayFrame(4));
        Run();
        int swingFrames = 0;
        for (const Frame &f : frames_) swingFrames += f.player[P_SWUNG];
        EXPECT_EQ(Field(PlayFrame(1), P_SWUNG), 0);
        EXPECT_EQ(swingFrames > 0, c.seen);
        EXPECT_EQ(Field(c.sampled + 1, P_SWUNG), c.seen ? 1 : 0);
    }
}

// --- drawing

TEST_F(StageTest, PosesFigureLogAndEffectsOnTheScreen) {
    Boot();
    const int hit = CueFrame(1) + 2;
    const int miss = hit + 60;
    const int cue2 = miss + kCuePeriod;
    PushAt(hit);
    PushAt(miss);
    ScriptQuitAt(cue2 + kAlertFrames + 5);

    std::map<int, std::string> popupDigits;
    std::map<int, int> popupDrawnY;
    std::pair<int, int> popupAtHit;
    std::map<int, bool> leftPiece, rightPiece;
    std::vector<int> popupY;
    std::vector<int> popupActive;
    Run([&](int f) {
        if (f == hit) {
            rightPiece[f] = Shows(150, 164, kSprites, 32, 64, 32, 32);
            popupAtHit = {pshotf2[0].x, DrawnY(pshotf2[0])};
        }
        if (f == hit + 1) {
            leftPiece[f] = Shows(130, 154, kSprites, 0, 64, 32, 32);
            rightPiece[f] = Shows(170, 154, kSprites, 32, 64, 32, 32);
        }
        if (f >= hit && f < hit + 110) {
            popupY.push_back(pshotf2[0].y);
            popupActive.push_back(pshotf2[0].active);
        }
        if (f == hit + 2 || f == hit + 10 || f == hit + 25) {
            popupDigits[f] = DigitsAt(150, DrawnY(pshotf2[0]), 4);
            popupDrawnY[f] = DrawnY(pshotf2[0]);
        }
    });

    // Swing on the push frame and the 28 after it, for the hit and the miss.
    for (int f = PlayFrame(1); f <= cue2 + kAlertFrames; f++) {
        if (frames_[f].popupOver) continue;
        const bool swinging = (f >= hit && f < hit + kSwingFrames) || (f >= miss && f < miss + kSwingFrames);
        EXPECT_EQ(frames_[f].swing, swinging) << "frame " << f;
        EXPECT_EQ(frames_[f].ready, !swinging) << "frame " << f;
    }
    // Log and alert from the cue for 59 frames, or until the push.
    for (int f = PlayFrame(1); f <= cue2 + kAlertFrames + 2; f++) {
        const bool shown = (f >= CueFrame(1) && f < hit) || (f >= cue2 && f < cue2 + kAlertFrames);
        EXPECT_EQ(frames_[f].log, shown) << "frame " << f;
        EXPECT_EQ(frames_[f].alert, shown) << "frame " << f;
    }

    // Pieces at (150, 164), then 20 to each side and 10 up.
    EXPECT_TRUE(rightPiece[hit]);
    EXPECT_TRUE(leftPiece[hit + 1]);
    EXPECT_TRUE(rightPiece[hit + 1]);

    // The pop-up: first digit at (150, 164), still for 10 frames, then
    // rising a tenth of its age each frame; free after its 100th draw.
    ASSERT_EQ(popupY.size(), 110u);
    int y = 164;
    for (int age = 0; age < 100; age++) {
        y -= age / 10;
        EXPECT_EQ(popupActive[static_cast<size_t>(age)], age < 99 ? 1 : 0) << "after draw " << age + 1;
        if (age < 99) {
            EXPECT_EQ(popupY[static_cast<size_t>(age)], y) << "after draw " << age + 1;
        }
    }
    EXPECT_EQ(popupY[9], 164);
    for (size_t k = 99; k < popupY.size(); k++) EXPECT_EQ(popupActive[k], 0);
    EXPECT_EQ(popupAtHit, std::make_pair(130, 164));
    EXPECT_EQ(popupDrawnY[hit + 2], 164);
    EXPECT_EQ(popupDrawnY[hit + 10], 164);
    EXPECT_EQ(popupDrawnY[hit + 25], 164 - 10 - 2 * 5);
    EXPECT_EQ(popupDigits[hit + 2], "1000");
    EXPECT_EQ(popupDigits[hit + 10], "1000");
    EXPECT_EQ(popupDigits[hit + 25], "1000");
}

TEST_F(StageTest, DebugOverlayShowsSevenRowsWhenSwitchedOn) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "DebugDisp=1" : "no debug.txt");
        if (on) WriteFile("debug.txt", "DebugDisp=1\n");
        Boot();
        const int push = CueFrame(1) + 4;
        PushAt(push);
        const int look = push + 3;
        ScriptQuitAt(look + 1);
        std::vector<std::string> rows;
        frames_.clear();
        Run([&](int f) {
            if (f != look) return;
            for (int i = 0; i < 7; i++) rows.push_back(DigitsAt(10, 10 + 10 * i, 8));
        });
        ASSERT_EQ(rows.size(), 7u);
        const std::vector<int> values = {Field(look, P_CUE_TIMER),
                                         Field(look, P_HIT_WINDOW),
                                         Field(look, P_SWUNG),
                                         Field(look, P_SWING_TIMER),
                                         0,
                                         32768,
                                         32768};
        EXPECT_EQ(values[0], 3);
        EXPECT_EQ(values[3], kSwingFrames - 3);
        for (int i = 0; i < 7; i++) {
            if (on) {
                EXPECT_EQ(rows[static_cast<size_t>(i)], Padded(values[static_cast<size_t>(i)], 8))
                    << "row " << i;
            } else {
                EXPECT_NE(rows[static_cast<size_t>(i)], Padded(values[static_cast<size_t>(i)], 8))
                    << "row " << i;
            }
        }
        Shutdown();
        FreshScript();
    }
}

// --- results, best value and files

// Words of a save file image.
std::vector<int> Words(const std::string &bytes, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; i++) out.push_back(FileWord(bytes, i));
    return out;
}

TEST_F(StageTest, ResultsTakeOkAfter60FramesAndKeepTheLowerBestValue) {
    const struct {
        bool hit;    // one perfect hit at the first cue
        int preset;  // the kept best value before the play; -1: the default
        int score;
        bool replaced;
    } cases[] = {{false, -1, 0, true}, {true, -1, 1000, false}, {true, 1000, 1000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score) + ", kept " + std::to_string(c.preset));
        TempRunDir dir(true);
        FreshScript();
        Boot();
        frames_.clear();
        if (c.preset >= 0) gameflag[GF_BEST_VALUE + 1] = c.preset;
        std::vector<int> bestBefore(gameflag + GF_BEST_VALUE, gameflag + GF_BEST_VALUE + 100);
        if (c.hit) PushAt(CueFrame(1));
        // A late miss leaves the swing counter running at the end.
        const int lateSwing = PlayFrame(kPlayFrames - 10);
        PushAt(lateSwing);
        // OK in the 60th results frame is too early; in the 62nd it leaves.
        PushAt(kFirstResultsFrame + 59);
        PushAt(kFirstResultsFrame + 61);
        std::string clearScore;
        Run([&](int f) {
            if (f == kFirstResultsFrame + 30) clearScore = DigitsAt(190, 70, 8);
        });
        const int leave = kFirstResultsFrame + 62;
        EXPECT_EQ(static_cast<int>(frames_.size()), leave + 1) << "the stage ends after its leave frame";
        EXPECT_EQ(g_scene, SCENE_TITLE);
        EXPECT_EQ(clearScore, Padded(c.score, 8));
        EXPECT_EQ(player[P_SCORE], c.score);

        std::vector<int> bestAfter(gameflag + GF_BEST_VALUE, gameflag + GF_BEST_VALUE + 100);
        std::vector<int> expectedBest = bestBefore;
        // The stage keeps its best value in the entry of stage 1 of the
        // first set.
        if (c.replaced) expectedBest[1] = c.score;
        EXPECT_EQ(bestAfter, expectedBest);
        EXPECT_GT(bestBefore[1], 0);
        const std::string replayFile = ReadFile("replay/0/replay_data_j0.dat");
        if (c.replaced) {
            EXPECT_EQ(replayFile, std::string(144000, '\0'));
        } else {
            EXPECT_FALSE(FileExists("replay/0/replay_data_j0.dat"));
        }

        // The files of a normal end: the record, then the resume record with
        // the counters the leave frame left, and the item table.
        const std::string config = ReadFile("save/config");
        ASSERT_EQ(config.size(), 4096u);
        EXPECT_EQ(Words(config, GAMEFLAG_MAX), std::vector<int>(gameflag, gameflag + GAMEFLAG_MAX));
        const std::string work = ReadFile("save/work.sav");
        ASSERT_EQ(work.size(), 4096u);
        const int swingLeft = kSwingFrames - (kLastPlayFrame - lateSwing);
        EXPECT_EQ(Words(work, 6), (std::vector<int>{0, 0, 0, 0, swingLeft, 0}));
        EXPECT_EQ(work.substr(24), std::string(4096 - 24, '\0'));
        EXPECT_EQ(ReadFile("save/item_wk.sav"), std::string(4096, '\0'));
        Shutdown();
    }
}

TEST_F(StageTest, QuitDuringPlaySavesTheLiveCounters) {
    const struct {
        const char *what;
        int push;  // 0: none
        int quit;
    } cases[] = {
        {"in the hit window", 0, CueFrame(2) + 5},
        {"while swinging", CueFrame(1) + 20, CueFrame(1) + 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempRunDir dir(true);
        FreshScript();
        Boot();
        frames_.clear();
        if (c.push) PushAt(c.push);
        ScriptQuitAt(c.quit);
        Run();
        EXPECT_EQ(static_cast<int>(frames_.size()), c.quit + 1);
        EXPECT_EQ(g_scene, SCENE_QUIT);

        const Frame &last = frames_.back();
        const std::string work = ReadFile("save/work.sav");
        ASSERT_EQ(work.size(), 4096u);
        EXPECT_EQ(Words(work, 6), (std::vector<int>{last.player[P_CUE_TIMER], last.player[P_HIT_WINDOW], 0, 0,
                                                    last.player[P_SWING_TIMER], last.player[P_TIME_LEFT]}));
        EXPECT_EQ(last.player[P_TIME_LEFT], kPlayFrames - (c.quit - 1));
        if (c.push) {
            EXPECT_EQ(last.player[P_CUE_TIMER], c.quit - c.push);
            EXPECT_EQ(last.player[P_SWING_TIMER], kSwingFrames - (c.quit - c.push));
        } else {
            EXPECT_EQ(last.player[P_CUE_TIMER], 5);
            EXPECT_EQ(last.player[P_HIT_WINDOW], 60 - 1 - 5);
        }
        const std::string config = ReadFile("save/config");
        ASSERT_EQ(config.size(), 4096u);
        EXPECT_EQ(Words(config, GAMEFLAG_MAX), std::vector<int>(gameflag, gameflag + GAMEFLAG_MAX));
        EXPECT_EQ(ReadFile("save/item_wk.sav"), std::string(4096, '\0'));
        EXPECT_FALSE(FileExists("replay/0/replay_data_j0.dat"));
        Shutdown();
    }
}

TEST_F(StageTest, MapViewSkipsThePlay) {
    Boot();
    gameflag[GF_MAP_VIEW] = 1;
    std::map<int, bool> backShown, clearShown;
    std::map<int, std::string> score;
    ScriptQuitAt(3);
    Run([&](int f) {
        backShown[f] = Shows(0, 100, kBack, 0, 100, 320, 140);
        clearShown[f] = Shows(0, 0, kClear, 0, 0, GetBitmapSurface(kClear)->w, 70);
        score[f] = DigitsAt(190, 70, 8);
    });
    EXPECT_TRUE(backShown[0]);
    EXPECT_FALSE(clearShown[0]);
    EXPECT_TRUE(clearShown[1]);
    EXPECT_EQ(score[1], "00000000");
    for (const Frame &f : frames_) EXPECT_EQ(f.player[P_TIME_LEFT], kPlayFrames);
    EXPECT_TRUE(FramesOf(SE_CUE).empty());
    EXPECT_TRUE(FramesOf(SE_END).empty());
}

// --- the effect pools

TEST(StagePools, FullPoolsDropTheSpawnAndFreedSlotsComeFirst) {
    std::memset(pshotf, 0, sizeof(PShotF) * PSHOTF_MAX);
    std::memset(pshotf2, 0, sizeof(PShotF2) * PSHOTF2_MAX);
    for (int i = 0; i < PSHOTF_MAX; i++) p_shot_f_set(i, 2 * i, i % 2);
    for (int i = 0; i < PSHOTF2_MAX; i++) p_shot_f2_set(i, 3 * i, 10 * i);
    for (int i = 0; i < PSHOTF_MAX; i++) {
        EXPECT_EQ(pshotf[i].active, 1);
        EXPECT_EQ(pshotf[i].x, i);
        EXPECT_EQ(pshotf[i].life, 60);
    }
    for (int i = 0; i < PSHOTF2_MAX; i++) {
        EXPECT_EQ(pshotf2[i].active, 1);
        EXPECT_EQ(pshotf2[i].value, 10 * i);
        EXPECT_EQ(pshotf2[i].age, 0);
    }

    std::vector<PShotF> pieces(pshotf, pshotf + PSHOTF_MAX);
    std::vector<PShotF2> popups(pshotf2, pshotf2 + PSHOTF2_MAX);
    p_shot_f_set(999, 999, 1);
    p_shot_f2_set(999, 999, 999);
    EXPECT_EQ(std::memcmp(pieces.data(), pshotf, sizeof(PShotF) * PSHOTF_MAX), 0);
    EXPECT_EQ(std::memcmp(popups.data(), pshotf2, sizeof(PShotF2) * PSHOTF2_MAX), 0);

    pshotf[7].active = 0;
    pshotf[30].active = 0;
    pshotf2[12].active = 0;
    pshotf2[50].active = 0;
    p_shot_f_set(5, 6, 0);
    p_shot_f2_set(5, 6, 7);
    EXPECT_EQ(pshotf[7].active, 1);
    EXPECT_EQ(pshotf[7].x, 5);
    EXPECT_EQ(pshotf[30].active, 0);
    EXPECT_EQ(pshotf2[12].active, 1);
    EXPECT_EQ(pshotf2[12].value, 7);
    EXPECT_EQ(pshotf2[50].active, 0);
}

TEST(StagePools, PiecesFlyApartForSixtyDraws) {
    std::memset(pshotf, 0, sizeof(PShotF) * PSHOTF_MAX);
    p_shot_f_set(150, 164, 0);
    p_shot_f_set(150, 164, 1);
    for (int n = 1; n <= 60; n++) {
        p_shot_f_disp();
        if (n < 60) {
            EXPECT_EQ(pshotf[0].x, 150 - 20 * n);
            EXPECT_EQ(pshotf[1].x, 150 + 20 * n);
            EXPECT_EQ(pshotf[0].y, 164 - 10 * n);
            EXPECT_EQ(pshotf[1].y, 164 - 10 * n);
        }
        EXPECT_EQ(pshotf[0].active, n < 60 ? 1 : 0) << "after draw " << n;
        EXPECT_EQ(pshotf[1].active, n < 60 ? 1 : 0) << "after draw " << n;
    }
}

}  // namespace

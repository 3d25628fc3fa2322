// playthrough_test.cpp - a whole game played as a person plays it: the real
// program in a real window, real key presses, and the screen read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "desktop.h"
#include "platform/function.h"
#include "platform/variant.h"
#include "screens.h"
#include "support/default_keys.h"

namespace e2e {
namespace {

constexpr int kRecordBytes = 4096;

// The points of one hit: 1000 for a quick one, else 10 to 500 in tens.
bool ValidPoints(long points) {
    return points == 1000 || (points >= 10 && points <= 500 && points % 10 == 0);
}

// Saves the shot as a BMP when KOVRIN_E2E_SHOTS names a folder (used to
// make the pictures of the README).
void Keep(const Shot &shot, const char *name) {
    const char *dir = std::getenv("KOVRIN_E2E_SHOTS");
    if (dir && *dir) shot.SaveBmp(std::string(dir) + "/" + name + ".bmp");
}

class Playthrough : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok());
        ASSERT_TRUE(pics.logo.ok() && pics.title.ok() && pics.underline.ok() && pics.stageSelect.ok() &&
                    pics.sprites.ok() && pics.background.ok() && pics.results.ok() && pics.font.ok())
            << "the run tree lacks a picture";
        // The underline must be told apart from what lies under it.
        for (int x0 : kUnderlineX)
            ASSERT_FALSE(Shot::Of(pics.title).Shows(pics.underline, 0, 0, 32, 4, x0, kUnderlineY));
    }

    RunTree tree;
    XServer x;
    RunTreePictures pics{tree.path()};
};

TEST_F(Playthrough, FirstRunThenAWholeGameFromLogoToQuit) {
    // --- First run, no settings yet: the logo, then Escape, held until the
    // game has ended (a press shorter than the game's pause on a busy
    // machine would go unseen).
    ASSERT_FALSE(Exists(tree.File("save/config")));
    {
        Game game(x, tree, KOVRIN_E2E_GAME);
        ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
        Shot first = game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000));
        ASSERT_TRUE(first.ok()) << "no logo";
        // A 320x240 screen, shown at its size or enlarged evenly.
        EXPECT_EQ(first.winW() * kGameH, first.winH() * kGameW);
        EXPECT_GE(first.winW(), kGameW);
        game.KeyDown("Escape");
        ASSERT_EQ(game.WaitExit(), 0) << game.Log();
        game.KeyUp("Escape");
    }
    std::string config = ReadFile(tree.File("save/config"));
    ASSERT_EQ(config.size(), size_t(kRecordBytes));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(Word(config, i), kDesktopDefaultKeys[i]) << "key word " << i;
    EXPECT_EQ(Word(config, GF_VOLUME), 128);
    EXPECT_EQ(Word(config, GF_ENDING_OPEN), 1);
    EXPECT_EQ(Word(config, GF_RESERVED_121), 50);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Word(config, GF_BEST_VALUE + i), 99) << "best value " << i;

    // Make every best value beatable, so that this play sets a new one.
    constexpr int kHigh = 1000000;
    for (int i = 0; i < 100; ++i) SetWord(config, GF_BEST_VALUE + i, kHigh);
    WriteFile(tree.File("save/config"), config);

    // --- The game. Every push is made with the game held between two frames
    // (the gate) and let on a frame at a time until what answers it shows;
    // the key goes up and the game is let on until it has read it up. So no
    // push is missed or taken twice, and every moment looked for is seen,
    // however busy the machine: a key press is a new xdotool process and a
    // capture reads the whole window, either of which can take longer than
    // the game's pause between two reads of the keys, or than the swing is
    // visible (30 frames, crossed by the score's pop-up and the flying
    // pieces after a few of them). The play itself runs on its own clock.
    FrameGate gate(tree, KOVRIN_E2E_FRAME_GATE);
    ASSERT_TRUE(gate.ok());
    Game game(x, tree, KOVRIN_E2E_GAME, {}, &gate);
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000)).ok()) << "no logo";
    ASSERT_TRUE(gate.Step()) << "the game did not stop between two frames";

    // A push is taken two frames after it arrives; scenes change within a
    // few more.
    constexpr int kAnswerFrames = 30;
    auto push = [&](const char *key, const std::function<bool(const Shot &)> &answer) {
        game.KeyDown(key);
        Shot s = game.StepUntil(gate, answer, kAnswerFrames);
        game.KeyUp(key);
        EXPECT_TRUE(gate.Step() && gate.Step()) << "the game did not go on after " << key;
        return s;
    };
    auto titleAt = [&](int entry) {
        return [&, entry](const Shot &s) { return ShowsTitle(s, pics, entry); };
    };

    Shot title = push("z", titleAt(0));  // skips the logo
    ASSERT_TRUE(title.ok()) << "no title with the first entry underlined";
    Keep(title, "title");

    // The underline follows right and left and wraps at both ends.
    const struct {
        const char *key;
        int entry;
    } moves[] = {{"Right", 1}, {"Right", 2}, {"Right", 0}, {"Left", 2},
                 {"Left", 1},  {"Left", 0},  {"KP_6", 1},  {"KP_4", 0}};
    for (const auto &m : moves) {
        ASSERT_TRUE(push(m.key, titleAt(m.entry)).ok()) << m.key << " should underline entry " << m.entry;
    }

    // Stage select, left with cancel (X); again, left with confirm (Z). The
    // title comes back with its cursor on the first entry.
    for (const char *leave : {"x", "z"}) {
        ASSERT_TRUE(push("Right", titleAt(1)).ok());
        ASSERT_TRUE(push("z", [&](const Shot &s) { return ShowsStageSelect(s, pics); }).ok())
            << "no stage select";
        ASSERT_TRUE(push(leave, titleAt(0)).ok()) << leave << " should return to the title";
    }

    // New game: the title writes the two resume files.
    Shot play = push("z", [&](const Shot &s) { return ShowsPlay(s, pics) && PlayScore(s, pics) == 0; });
    ASSERT_TRUE(play.ok()) << "no play screen with a zero score";
    const int playStart = gate.Presented();
    long seconds = PlaySeconds(play, pics);
    EXPECT_GE(seconds, 55);
    EXPECT_LE(seconds, 59);
    std::string work = ReadFile(tree.File("save/work.sav"));
    ASSERT_EQ(work.size(), size_t(kRecordBytes));
    EXPECT_EQ(Word(work, 0), 256);
    EXPECT_EQ(Word(work, 1), 48);
    EXPECT_EQ(Word(work, 2), 1);
    EXPECT_EQ(Word(work, 3), Word(config, GF_STAGE_NO));
    EXPECT_EQ(Word(work, 5), 3);
    EXPECT_EQ(Word(work, 6), 3);
    EXPECT_EQ(ReadFile(tree.File("save/item_wk.sav")), std::string(kRecordBytes, '\0'));

    // Three cues, each answered with a swing; a swing without a cue between
    // the first two hits scores nothing. A cue comes 121 frames after the
    // last push, and its hit window lasts 60.
    constexpr int kCueFrames = 200;
    long score = 0;
    for (int hit = 0; hit < 3; ++hit) {
        Shot cue = game.StepUntil(
            gate, [&](const Shot &s) { return ShowsCue(s, pics); }, kCueFrames);
        ASSERT_TRUE(cue.ok()) << "no cue before hit " << hit;
        Shot after = push("z", [&](const Shot &s) {
            long v = PlayScore(s, pics);
            return v >= 0 && v != score;
        });
        ASSERT_TRUE(after.ok()) << "the score did not change after hit " << hit;
        if (hit == 0) Keep(after, "play");
        long now = PlayScore(after, pics);
        EXPECT_TRUE(ValidPoints(now - score)) << "hit " << hit << " scored " << now - score;
        score = now;
        // The frame that scores draws the swing.
        EXPECT_TRUE(ShowsSwing(after, pics)) << "no swing after hit " << hit;

        if (hit == 0) {
            // The swing ends; the next cue is two seconds away.
            ASSERT_TRUE(
                game.StepUntil(
                        gate,
                        [&](const Shot &s) { return ShowsReady(s, pics) && ShowsWaitingFigure(s, pics); },
                        kCueFrames)
                    .ok());
            Shot miss = push("z", [&](const Shot &s) { return ShowsSwing(s, pics); });
            ASSERT_TRUE(miss.ok()) << "no swing for a push without a cue";
            EXPECT_EQ(PlayScore(miss, pics), score) << "a swing without a cue scored";
        }
    }

    // The rest of the sixty seconds at the game's own pace, then the results
    // with the same score. The wait counts the game's frames rather than
    // seconds (a busy machine stretches them), and leaves the machine to
    // the game meanwhile instead of reading its window over and over.
    constexpr int kPlayFrames = 3600;
    gate.Release();
    ASSERT_TRUE(gate.WaitPresented(playStart + kPlayFrames, Ms(240000))) << "the play did not run to its end";
    Shot results = game.WaitFor(
        [&](const Shot &s) { return ShowsResults(s, pics) && ResultsScore(s, pics) >= 0; }, Ms(10000));
    ASSERT_TRUE(results.ok()) << "no results";
    EXPECT_EQ(ResultsScore(results, pics), score);
    Keep(results, "results");

    // OK counts once the results have been up for 60 frames; the black
    // leave frame, then the title, where the held key starts nothing.
    ASSERT_TRUE(gate.Step());
    for (int frame = 0; frame < 60; ++frame) ASSERT_TRUE(gate.Step());
    ASSERT_TRUE(push("z", [&](const Shot &s) { return !ShowsResults(s, pics); }).ok())
        << "OK did not leave the results";
    ASSERT_TRUE(game.StepUntil(gate, titleAt(0), kAnswerFrames).ok()) << "not back at the title";
    gate.Release();

    // Leaving the stage saved the settings with the new best value, the
    // replay and the two resume files.
    std::string saved = ReadFile(tree.File("save/config"));
    ASSERT_EQ(saved.size(), size_t(kRecordBytes));
    int replaced = 0;
    for (int i = 0; i < 100; ++i) {
        int v = Word(saved, GF_BEST_VALUE + i);
        if (v == kHigh) continue;
        ++replaced;
        EXPECT_EQ(v, score) << "best value " << i;
    }
    EXPECT_EQ(replaced, 1) << "one best value is replaced by the score";
    EXPECT_EQ(ReadFile(tree.File("replay/0/replay_data_j0.dat")), std::string(144000, '\0'));
    // After a whole play: no time left, no cue pending, the swing long over.
    EXPECT_EQ(ReadFile(tree.File("save/work.sav")), std::string(kRecordBytes, '\0'));
    EXPECT_EQ(ReadFile(tree.File("save/item_wk.sav")), std::string(kRecordBytes, '\0'));

    // Escape quits; the settings are written once more, with the time played.
    game.KeyDown("Escape");
    ASSERT_EQ(game.WaitExit(), 0) << game.Log();
    game.KeyUp("Escape");
    std::string last = ReadFile(tree.File("save/config"));
    ASSERT_EQ(last.size(), size_t(kRecordBytes));
    EXPECT_EQ(Word(last, GF_KEY_MAIN), kDesktopDefaultKeys[GF_KEY_MAIN]);
    int played =
        Word(last, GF_PLAY_HOURS) * 3600 + Word(last, GF_PLAY_MINUTES) * 60 + Word(last, GF_PLAY_SECONDS);
    EXPECT_GE(played, 60) << "a play of 3600 frames counts a minute";
}

}  // namespace
}  // namespace e2e

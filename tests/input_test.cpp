// input_test.cpp - folding controls into logical codes, push and press,
// frame pacing with the play-time clock, and the system keys.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>

#include <vector>

#include "platform/function.h"
#include "platform/variant.h"
#include "shell/scene.h"
#include "support/harness.h"

namespace {

std::vector<int> Held(const int press[KEY_CODE_MAX]) {
    std::vector<int> codes;
    for (int i = 0; i < KEY_CODE_MAX; i++)
        if (press[i]) codes.push_back(i);
    return codes;
}

TEST(Fold, DesktopControlsGiveTheirCodes) {
    struct Case {
        const char *control;
        PadSample in;
        std::vector<int> codes;
    };
    auto button = [](int b) {
        PadSample in = {};
        in.button[b] = true;
        return in;
    };
    PadSample up = {}, down = {}, left = {}, right = {}, esc = {};
    up.up = true, down.down = true, left.left = true, right.right = true, esc.escape = true;
    const Case cases[] = {
        {"up", up, {0}},
        {"left", left, {2}},
        {"down", down, {4}},
        {"right", right, {6}},
        {"button 0 / Z", button(0), {12}},
        {"button 1 / X", button(1), {15}},
        {"button 2 / C", button(2), {14}},
        {"button 3", button(3), {13}},
        {"button 4", button(4), {11}},
        {"button 5", button(5), {10}},
        {"button 6", button(6), {17}},
        {"button 7", button(7), {16}},
        {"button 8", button(8), {9}},
        {"button 9", button(9), {8}},
        {"button 10", button(10), {}},
        {"escape", esc, {19}},
    };
    for (const Case &c : cases) {
        int press[KEY_CODE_MAX];
        FoldDesktopInput(c.in, press);
        EXPECT_EQ(Held(press), c.codes) << c.control;
    }
}

TEST(Fold, HandheldButtonsGiveTheirCodesAndDiagonalsBothDirections) {
    const std::vector<int> expected[19] = {
        {0}, {0, 2}, {2},  {2, 4}, {4},  {4, 6}, {6},  {0, 6},  // the stick, clockwise from up
        {8}, {9},    {10}, {11},   {12}, {13},   {14}, {15},   {16}, {17}, {18},
    };
    for (int b = 0; b < 19; b++) {
        PadSample in = {};
        in.button[b] = true;
        int press[KEY_CODE_MAX];
        FoldHandheldInput(in, press);
        EXPECT_EQ(Held(press), expected[b]) << "button " << b;
    }
    PadSample none = {};
    none.escape = none.up = true;  // the handheld has no keyboard
    int press[KEY_CODE_MAX];
    FoldHandheldInput(none, press);
    EXPECT_TRUE(Held(press).empty());
}

TEST(Fold, AxesCountOnlyStrictlyBeyondHalfWay) {
    EXPECT_FALSE(AxisBelow(-16384));
    EXPECT_TRUE(AxisBelow(-16385));
    EXPECT_FALSE(AxisAbove(16384));
    EXPECT_TRUE(AxisAbove(16385));
}

class Input : public ::testing::Test {
   protected:
    void SetUp() override {
        ScriptReset();
        for (int i = 0; i < GAMEFLAG_MAX; i++) gameflag[i] = 0;
    }
    void Start() { KeyInit(); }
    // Samples frame by frame, as the game does: sample, then end the frame.
    void Sample() { KeyInput(); }
    void EndFrame() { FPSWait(); }
};

TEST_F(Input, AHeldKeyIsPushedOnceAndPressedThroughout) {
    const SDLKey key = kHandheld ? SDLK_UNKNOWN : SDLK_z;
    ScriptAttachJoystick();
    if (kHandheld) {
        ScriptHoldButton(13, 1, 3);
    } else {
        ScriptHoldKey(key, 1, 3);
    }
    Start();
    const int code = kConfirmKeyCode;
    std::vector<int> push, press, ok;
    for (int f = 0; f < 5; f++) {
        Sample();
        push.push_back(IsPushKey(code));
        press.push_back(IsPressKey(code));
        ok.push_back(IsPushOKKey());
        EndFrame();
    }
    EXPECT_EQ(push, (std::vector<int>{0, 1, 0, 0, 0}));
    EXPECT_EQ(press, (std::vector<int>{0, 1, 1, 1, 0}));
    EXPECT_EQ(ok, push);
}

TEST_F(Input, ConfirmAndCancelArePerProgram) {
    ScriptAttachJoystick();
    // Frame 0: joystick button 0 (Z's twin on the desktop); frame 2: button
    // 13 (B on the handheld); frame 4: button 1 (cancel on the desktop, X
    // the key) and button 15 (Y, cancel on the handheld).
    ScriptHoldButton(0, 0);
    ScriptHoldButton(13, 2);
    ScriptHoldButton(1, 4);
    ScriptHoldButton(15, 4);
    Start();
    std::vector<int> ok, cancel;
    for (int f = 0; f < 6; f++) {
        Sample();
        ok.push_back(IsPushOKKey());
        cancel.push_back(IsPushCancelKey());
        EndFrame();
    }
    if (kHandheld) {
        EXPECT_EQ(ok, (std::vector<int>{0, 0, 1, 0, 0, 0}));
    } else {
        EXPECT_EQ(ok, (std::vector<int>{1, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(cancel, (std::vector<int>{0, 0, 0, 0, 1, 0}));
}

TEST_F(Input, DesktopKeysAndAxesReachTheirCodes) {
    if (kHandheld) GTEST_SKIP() << "the handheld has no keyboard";
    ScriptAttachJoystick();
    ScriptHoldKey(SDLK_KP8, 0);
    ScriptSetAxis(0, -16384, 1);
    ScriptSetAxis(0, -16385, 2);
    ScriptSetAxis(1, 32767, 3);
    ScriptHoldKey(SDLK_x, 4);
    ScriptHoldKey(SDLK_ESCAPE, 5);
    Start();
    const int expected[6] = {0, -1, 2, 4, 15, 19};
    for (int f = 0; f < 6; f++) {
        Sample();
        for (int code = 0; code < KEY_CODE_MAX; code++)
            EXPECT_EQ(IsPressKey(code), code == expected[f] ? 1 : 0) << "frame " << f << " code " << code;
        EndFrame();
    }
}

// A pad's direction buttons, reported as hat 0, move as the stick and the
// arrow keys: the same codes, pushed in their first frame only, also when the
// stick takes over from the hat. Hat 1 is not the cross. The handheld reads
// its buttons alone.
TEST_F(Input, HatZeroMovesAsTheStickAndTheArrowKeys) {
    constexpr Sint16 kLow = -32768, kHigh = 32767;
    struct Frame {
        const char *what;
        Uint8 hat;
        Sint16 x, y;
        std::vector<int> press, push;
    };
    const Frame frames[] = {
        {"up", SDL_HAT_UP, 0, 0, {0}, {0}},
        {"up held", SDL_HAT_UP, 0, 0, {0}, {}},
        {"right and up", SDL_HAT_RIGHTUP, 0, 0, {0, 6}, {6}},
        {"right, the stick right too", SDL_HAT_RIGHT, kHigh, 0, {6}, {}},
        {"the stick right alone", SDL_HAT_CENTERED, kHigh, 0, {6}, {}},
        {"down, the stick left", SDL_HAT_DOWN, kLow, 0, {2, 4}, {2, 4}},
        {"left and down", SDL_HAT_LEFTDOWN, 0, 0, {2, 4}, {}},
        {"left, the stick up", SDL_HAT_LEFT, 0, kLow, {0, 2}, {0}},
        {"left and up", SDL_HAT_LEFTUP, 0, 0, {0, 2}, {}},
        {"right and down", SDL_HAT_RIGHTDOWN, 0, 0, {4, 6}, {4, 6}},
        {"centred", SDL_HAT_CENTERED, 0, 0, {}, {}},
        {"right, the stick left and down", SDL_HAT_RIGHT, kLow, kHigh, {2, 4, 6}, {2, 4, 6}},
        {"centred again", SDL_HAT_CENTERED, 0, 0, {}, {}},
        {"hat 1 up", SDL_HAT_CENTERED, 0, 0, {}, {}},
    };
    const int n = static_cast<int>(std::size(frames));
    ScriptAttachJoystick();
    for (int f = 0; f < n; f++) {
        ScriptSetHat(0, frames[f].hat, f);
        ScriptSetAxis(0, frames[f].x, f);
        ScriptSetAxis(1, frames[f].y, f);
    }
    ScriptSetHat(1, SDL_HAT_UP, n - 1);
    Start();
    for (int f = 0; f < n; f++) {
        Sample();
        std::vector<int> press, push;
        for (int code = 0; code < KEY_CODE_MAX; code++) {
            if (IsPressKey(code)) press.push_back(code);
            if (IsPushKey(code)) push.push_back(code);
        }
        if (kHandheld) {
            EXPECT_TRUE(press.empty()) << frames[f].what << ": the handheld reads no hat or axis";
        } else {
            EXPECT_EQ(press, frames[f].press) << frames[f].what;
            EXPECT_EQ(push, frames[f].push) << frames[f].what;
        }
        EndFrame();
    }
}

TEST_F(Input, CodesOutsideTheTableAreNeverHeld) {
    // Everything held, so that a code read just past the tables (which lie
    // side by side) would find a held key there.
    ScriptAttachJoystick();
    for (int b = 0; b < 19; b++) ScriptHoldButton(b, 0);
    for (SDLKey k : {SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_RIGHT, SDLK_ESCAPE, SDLK_z, SDLK_x, SDLK_c})
        ScriptHoldKey(k, 0);
    Start();
    Sample();
    for (int code = 0; code < KEY_CODE_MAX; code++) {
        if (IsPressKey(code) == 0) continue;
        ASSERT_EQ(IsPushKey(code), 1) << "code " << code << " held but not pushed";
    }
    for (int code : {-1, 20, 1000, -2147483647 - 1, 2147483647}) {
        EXPECT_EQ(IsPushKey(code), 0) << code;
        EXPECT_EQ(IsPressKey(code), 0) << code;
    }
}

TEST_F(Input, FramesArePacedTo16Milliseconds) {
    Start();
    FPSWait();  // the clock starts from the end of a frame
    struct Case {
        Uint32 work;
        Uint32 wait;  // 0: none
    } cases[] = {{10, 6}, {0, 16}, {15, 1}, {16, 0}, {40, 0}};
    for (const Case &c : cases) {
        ScriptSetFrameCost(c.work);
        size_t before = ScriptDelays().size();
        Uint32 start = ScriptNow();
        FPSWait();
        if (c.wait == 0) {
            EXPECT_EQ(ScriptDelays().size(), before) << c.work << " ms of work";
        } else {
            ASSERT_EQ(ScriptDelays().size(), before + 1) << c.work << " ms of work";
            EXPECT_EQ(ScriptDelays().back(), c.wait);
        }
        EXPECT_EQ(ScriptNow() - start, std::max(c.work, 16u));
    }
    // However fast the frames, a second holds at most 62.5 of them.
    ScriptSetFrameCost(0);
    Uint32 start = ScriptNow();
    for (int f = 0; f < 125; f++) FPSWait();
    EXPECT_EQ(ScriptNow() - start, 2000u);
}

TEST_F(Input, PlayClockCountsSixtyFramesASecondAndStopsAt999Hours) {
    ScriptSetFrameLimit(1 << 30);
    Start();
    gameflag[GF_PLAY_FRAMES] = 59;
    gameflag[GF_PLAY_SECONDS] = 59;
    gameflag[GF_PLAY_MINUTES] = 59;
    gameflag[GF_PLAY_HOURS] = 998;
    FPSWait();
    EXPECT_EQ(gameflag[GF_PLAY_FRAMES], 0);
    EXPECT_EQ(gameflag[GF_PLAY_SECONDS], 0);
    EXPECT_EQ(gameflag[GF_PLAY_MINUTES], 0);
    EXPECT_EQ(gameflag[GF_PLAY_HOURS], 999);
    for (int f = 0; f < 60 * 60 * 60 + 61; f++) FPSWait();
    EXPECT_EQ(gameflag[GF_PLAY_HOURS], 999);
    EXPECT_EQ(gameflag[GF_PLAY_FRAMES], 1);
    EXPECT_EQ(gameflag[GF_PLAY_SECONDS], 1);
    EXPECT_EQ(gameflag[GF_PLAY_MINUTES], 0);
}

TEST_F(Input, PlayClockCountsFromAnyStoredValueWithoutOverflow) {
    // An edited settings file may hold any count. From 59 up every count
    // turns over to 0 and carries, as 59 does; the hours only ever grow to
    // 999 and a larger stored count stays as it is.
    struct Clock {
        int frames, seconds, minutes, hours;
    };
    struct Case {
        Clock from, to;
    } cases[] = {
        {{INT_MAX, 0, 0, 0}, {0, 1, 0, 0}},     {{59, INT_MAX, 0, 0}, {0, 0, 1, 0}},
        {{59, 59, INT_MAX, 7}, {0, 0, 0, 8}},   {{59, 59, 59, INT_MAX}, {0, 0, 0, INT_MAX}},
        {{100, 12, 0, 0}, {0, 13, 0, 0}},       {{INT_MIN, 0, 0, 0}, {INT_MIN + 1, 0, 0, 0}},
        {{58, 59, 59, 998}, {59, 59, 59, 998}},
    };
    Start();
    for (const Case &c : cases) {
        gameflag[GF_PLAY_FRAMES] = c.from.frames;
        gameflag[GF_PLAY_SECONDS] = c.from.seconds;
        gameflag[GF_PLAY_MINUTES] = c.from.minutes;
        gameflag[GF_PLAY_HOURS] = c.from.hours;
        FPSWait();
        const std::vector<int> got = {gameflag[GF_PLAY_FRAMES], gameflag[GF_PLAY_SECONDS],
                                      gameflag[GF_PLAY_MINUTES], gameflag[GF_PLAY_HOURS]};
        EXPECT_EQ(got, (std::vector<int>{c.to.frames, c.to.seconds, c.to.minutes, c.to.hours}))
            << "from " << c.from.frames << " " << c.from.seconds << " " << c.from.minutes << " "
            << c.from.hours;
    }
}

TEST_F(Input, VolumeKeysStepByTenWithinTheScale) {
    ScriptAttachJoystick();
    Start();
    // On the desktop the volume buttons are joystick 7 (up) and 6 (down).
    const int up = kHandheld ? 16 : 7, down = kHandheld ? 17 : 6;
    struct Case {
        int from;
        bool raise;
        int to;
    } cases[] = {{128, true, 128},        {128, false, 118},          {8, false, 0}, {0, false, 0},
                 {0, true, 10},           {120, true, 128},           {5, false, 0}, {5, true, 15},
                 {2147483647, true, 128}, {-2147483647 - 1, false, 0}};
    for (const Case &c : cases) {
        gameflag[GF_VOLUME] = c.from;
        ScriptHoldButton(c.raise ? up : down, ScriptFrame());
        Sample();
        EXPECT_EQ(system_keys(), 1);
        EXPECT_EQ(gameflag[GF_VOLUME], c.to) << c.from << (c.raise ? " up" : " down");
        EndFrame();
        Sample();  // release
        EndFrame();
    }
}

TEST_F(Input, QuitControlsOfEachProgram) {
    ScriptAttachJoystick();
    Start();
    g_scene = SCENE_TITLE;
    // START and L without R do not quit; the full chord does on the handheld,
    // Escape on the desktop.
    ScriptHoldButton(8, 0, 3);
    ScriptHoldButton(10, 0, 3);
    ScriptQuitAt(2);
    std::vector<int> results;
    for (int f = 0; f < 3; f++) {
        Sample();
        EndFrame();
        results.push_back(system_keys());
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(g_scene, SCENE_QUIT);
}

// However many other events come with it (pointer motion over the window,
// a pad's axes), the close request is acted on in the frame it arrives in.
TEST_F(Input, WindowCloseQuitsInTheFrameItArrivesWhateverElseIsQueued) {
    if (kHandheld) GTEST_SKIP() << "the handheld has no window";
    struct Case {
        const char *name;
        int motionsPerFrame, closeFrame;
    };
    for (const Case &c :
         {Case{"alone", 0, 0}, Case{"behind a flood", 500, 0}, Case{"in a steady flood", 40, 3}}) {
        SCOPED_TRACE(c.name);
        ScriptReset();
        Start();
        g_scene = SCENE_TITLE;
        SDL_Event motion = {};
        motion.type = SDL_MOUSEMOTION;
        SDL_Event close = {};
        close.type = SDL_QUIT;
        for (int f = 0; f < 6; f++) {
            for (int m = 0; m < c.motionsPerFrame; m++) ScriptQueueEvent(motion, f);
            if (f == c.closeFrame) ScriptQueueEvent(close, f);
        }
        std::vector<int> results;
        for (int f = 0; f <= c.closeFrame; f++) {
            Sample();
            EndFrame();
            results.push_back(system_keys());
        }
        std::vector<int> expected(c.closeFrame + 1, 1);
        expected[c.closeFrame] = 0;  // the game ends
        EXPECT_EQ(results, expected);
    }
}

}  // namespace

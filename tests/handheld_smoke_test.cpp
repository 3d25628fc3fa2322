// handheld_smoke_test.cpp - the handheld program as the console starts it:
// a run tree without settings, the logo and the title on its screen, its
// quit chord (START+L+R), and the hand-over to the console's menu at exit.
// The console's buttons arrive as a joystick, which only the harness can
// give the program on a machine without one.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/function.h"
#include "platform/variant.h"
#include "shell/init.h"
#include "support/default_keys.h"
#include "support/harness.h"

namespace {

TEST(HandheldSmoke, StartsShowsItsScreensAndQuitsWithTheChord) {
    if (!kHandheld) GTEST_SKIP() << "the handheld program only";
    TempRunDir dir(true);
    ASSERT_FALSE(FileExists("save/config"));
    ScriptReset();
    ScriptSetFrameLimit(1000);
    ScriptAttachJoystick();

    SDL_Surface *logo = SDL_LoadBMP("image/a_logo.bmp");
    SDL_Surface *title = SDL_LoadBMP("image/title/title1.bmp");
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(title, nullptr);

    // The keyboard plays no part on the console: Escape held on the title
    // does not quit. The chord, later, does.
    constexpr int kEscapeFrom = 220, kChordAt = 300;
    ScriptHoldKey(SDLK_ESCAPE, kEscapeFrom, 20);
    ScriptQuitAt(kChordAt);

    int frames = 0;
    bool logoShown = false, titleShown = false, titleAfterEscape = false;
    ScriptOnFrame([&](int frame) {
        frames = frame + 1;
        if (frame == 10) logoShown = ScreenMatches(0, 0, logo, 0, 0, 320, 240);
        if (frame == 200) titleShown = ScreenMatches(0, 0, title, 0, 0, 320, 180);
        if (frame == kEscapeFrom + 30) titleAfterEscape = ScreenMatches(0, 0, title, 0, 0, 320, 180);
    });

    char name[] = "kovrin-gp2x";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(SDL_main(1, argv), 0);

    EXPECT_TRUE(logoShown) << "no logo";
    EXPECT_TRUE(titleShown) << "no title after the logo";
    EXPECT_TRUE(titleAfterEscape) << "Escape ended the handheld program";
    // The chord is seen in the frame it is held; the program ends right after.
    EXPECT_GE(frames, kChordAt);
    EXPECT_LE(frames, kChordAt + 3);

    // The settings written at exit hold the handheld's defaults.
    std::string config = ReadFile("save/config");
    ASSERT_EQ(config.size(), 4096u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(FileWord(config, i), kHandheldDefaultKeys[i]) << "key word " << i;
    EXPECT_EQ(FileWord(config, GF_KEY_MAIN), 13) << "B is the action key";
    EXPECT_EQ(FileWord(config, GF_VOLUME), 128);
    EXPECT_EQ(ScriptExecMenuCount(), 1) << "the console's menu should be started at exit";
    EXPECT_GT(ScriptSyncCount(), 0) << "the written files should be flushed";

    SDL_FreeSurface(logo);
    SDL_FreeSurface(title);
}

}  // namespace

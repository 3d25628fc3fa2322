// window_test.cpp - the real program and its window: closing it, full
// screen, and run trees that lack files.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "desktop.h"
#include "screens.h"

namespace e2e {
namespace {

class RealWindow : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(x.ok()); }

    // Goes from the logo (skipped with Z) to a play screen with its first cue
    // answered: the score shows points.
    void PlayOneHit(Game &game, const RunTreePictures &p) {
        ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsTitle(s, p, 0); }, Ms(10000)).ok())
            << "no title";
        game.Press("z");
        ASSERT_TRUE(
            game.WaitFor([&](const Shot &s) { return ShowsPlay(s, p) && PlayScore(s, p) == 0; }, Ms(5000))
                .ok())
            << "no play screen";
        ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsCue(s, p); }, Ms(6000)).ok()) << "no cue";
        game.Press("z");
        EXPECT_TRUE(game.WaitFor([&](const Shot &s) { return PlayScore(s, p) > 0; }, Ms(3000)).ok())
            << "no points for the hit";
    }

    RunTree tree;
    XServer x;
};

TEST_F(RealWindow, ClosingTheWindowQuitsAndSaves) {
    RunTreePictures pics(tree.path());
    ASSERT_FALSE(Exists(tree.File("save/config")));
    WindowManagerStandIn wm(x);
    Game game(x, tree, KOVRIN_E2E_GAME);
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000)).ok()) << "no logo";
    // Without an argument: a window, never a request for full screen.
    wm.Poll();
    EXPECT_FALSE(wm.fullscreenRequested());
    game.RequestClose();
    ASSERT_EQ(game.WaitExit(), 0) << game.Log();
    EXPECT_EQ(ReadFile(tree.File("save/config")).size(), 4096u);
}

// With the pointer moving over the window all the while, a close request or
// a SIGTERM still ends the game at once, with its settings saved.
TEST_F(RealWindow, QuitsAndSavesWhileThePointerFloodsItWithMotion) {
    for (const bool bySignal : {false, true}) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "close request");
        RunTree run;
        RunTreePictures pics(run.path());
        WindowManagerStandIn wm(x);
        Game game(x, run, KOVRIN_E2E_GAME);
        ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
        ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000)).ok())
            << "no logo";
        {
            PointerFlood flood(x, game.window());
            std::this_thread::sleep_for(Ms(1000));
            if (bySignal) {
                game.Signal(SIGTERM);
            } else {
                game.RequestClose();
            }
            EXPECT_EQ(game.WaitExit(Ms(5000)), 0) << game.Log();
        }
        EXPECT_EQ(ReadFile(run.File("save/config")).size(), 4096u);
    }
}

TEST_F(RealWindow, AnyArgumentAsksForFullScreen) {
    RunTreePictures pics(tree.path());
    WindowManagerStandIn wm(x);
    Game game(x, tree, KOVRIN_E2E_GAME, {"--fullscreen"});
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    // The request goes to the window manager, which this test plays: it
    // grants it, and the game's screen then fills the whole display.
    Clock::time_point end = Clock::now() + Ms(10000);
    while (!wm.fullscreenRequested() && Clock::now() < end) {
        wm.Poll();
        game.Capture();
    }
    ASSERT_TRUE(wm.fullscreenRequested()) << "the game never asked for full screen";
    // Enlarged, the picture may be smoothed: colours are compared loosely.
    auto fills = [&](const Shot &s, const Picture &pic) {
        return s.winW() == x.w() && s.winH() == x.h() && s.Match(pic, 0, 0, kGameW, kGameH, 0, 0, 64) > 0.9;
    };
    Shot full =
        game.WaitFor([&](const Shot &s) { return fills(s, pics.logo) || fills(s, pics.title); }, Ms(10000));
    EXPECT_TRUE(full.ok()) << "the game's screen does not fill the display";
    game.Press("Escape");
    EXPECT_EQ(game.WaitExit(), 0) << game.Log();
}

TEST_F(RealWindow, MissingPicturesAndSoundsStillPlay) {
    RunTreePictures pics(tree.path());  // loaded before the files go
    tree.Remove("image/a_logo.bmp");
    tree.Remove("sound/bgm/02.ogg");
    tree.Remove("sound/se/oo.wav");
    tree.Remove("sound/se/hit1.wav");
    tree.Remove("sound/se/kan.wav");
    Game game(x, tree, KOVRIN_E2E_GAME);
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    // Without its picture the logo is a black screen; Z still skips it.
    Picture black = Picture::Solid(kGameW, kGameH, Rgb{0, 0, 0});
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return s.ShowsWhole(black); }, Ms(10000)).ok())
        << "no black logo";
    game.Press("z");
    PlayOneHit(game, pics);
    game.Press("Escape");
    EXPECT_EQ(game.WaitExit(), 0) << game.Log();
}

TEST_F(RealWindow, NoSaveOrReplayFoldersStillPlaysAndQuits) {
    RunTreePictures pics(tree.path());
    tree.Remove("save");
    tree.Remove("replay");
    Game game(x, tree, KOVRIN_E2E_GAME);
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000)).ok()) << "no logo";
    game.Press("z");
    PlayOneHit(game, pics);
    game.Press("Escape");  // quits in the middle of the play
    EXPECT_EQ(game.WaitExit(), 0) << game.Log();
    // The game makes no folders of its own.
    EXPECT_FALSE(Exists(tree.File("save")));
    EXPECT_FALSE(Exists(tree.File("replay")));
}

// The handheld program on a desktop: it runs and draws like the desktop one,
// but only the console's START+L+R chord quits it, and a desktop has no such
// joystick; the keyboard and the window's close request do nothing. (Its
// quit and exit are covered in-process, with a scripted joystick.)
TEST_F(RealWindow, HandheldProgramShowsItsScreensAndIgnoresTheKeyboard) {
    RunTreePictures pics(tree.path());
    Game game(x, tree, KOVRIN_E2E_GAME_GP2X);
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000)).ok()) << "no logo";
    game.Press("Escape");
    game.Press("z");
    // The logo runs its full three seconds, then the title; Right does not
    // move the underline.
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsTitle(s, pics, 0); }, Ms(10000)).ok())
        << "no title";
    game.Press("Right");
    game.RequestClose();
    Shot still = game.WaitFor([&](const Shot &s) { return !ShowsTitle(s, pics, 0); }, Ms(1000));
    EXPECT_FALSE(still.ok()) << "the keyboard or the close request reached the handheld program";
    EXPECT_TRUE(game.Running());
    EXPECT_FALSE(Exists(tree.File("save/config"))) << "nothing has ended the program";
}

}  // namespace
}  // namespace e2e

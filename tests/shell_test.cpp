// shell_test.cpp - start-up, the scene chain and shutdown of the whole program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/function.h"
#include "platform/variant.h"
#include "shell/init.h"
#include "shell/scene.h"
#include "support/harness.h"

namespace {

// Runs the whole program with the given arguments, noting the screen's size,
// depth, full-screen flag and caption on its first frame.
struct ProgramRun {
    int status = -1;
    int w = 0, h = 0, bpp = 0;
    bool fullscreen = false;
    std::string caption;
};

ProgramRun RunProgram(std::vector<std::string> args) {
    ProgramRun run;
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ScriptOnFrame([&run](int frame) {
        if (frame != 0) return;
        run.w = g_screen->w;
        run.h = g_screen->h;
        run.bpp = g_screen->format->BitsPerPixel;
        run.fullscreen = (g_screen->flags & SDL_FULLSCREEN) != 0;
        char *title = nullptr;
        SDL_WM_GetCaption(&title, nullptr);
        run.caption = title ? title : "";
    });
    ScriptQuitAt(0);
    run.status = SDL_main(static_cast<int>(args.size()), argv.data());
    return run;
}

}  // namespace

TEST(Shell, AnyArgumentOpensTheScreenFullScreen) {
    TempRunDir dir(true);
    struct Case {
        std::vector<std::string> args;
        bool fullscreen;
    } cases[] = {{{"kovrin"}, false}, {{"kovrin", ""}, true}, {{"kovrin", "--window"}, true}};
    for (Case &c : cases) {
        ScriptReset();
        ProgramRun run = RunProgram(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.fullscreen, c.fullscreen) << c.args.size() - 1 << " arguments";
        EXPECT_EQ(run.w, 320);
        EXPECT_EQ(run.h, 240);
        EXPECT_EQ(run.bpp, 8);
        EXPECT_EQ(run.caption, "kovrin");
    }
}

// The quit leaves scene id 0, which names no scene: the program ends through
// its exit, which saves the settings and, on the handheld, starts the menu.
TEST(Shell, QuitOnTheFirstFrameStillSavesTheSettings) {
    TempRunDir dir(true);
    ScriptReset();
    ProgramRun run = RunProgram({"kovrin"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile("save/config").size(), 4096u);
    EXPECT_EQ(ScriptExecMenuCount(), kHandheld ? 1 : 0) << "the handheld hands over to its menu";
}

TEST(Shell, NoVideoMeansStatusOneAndNoMessage) {
    TempRunDir dir(true);
    ScriptReset();
    const char *old = getenv("SDL_VIDEODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    char name[] = "kovrin";
    char *argv[] = {name, nullptr};
    int status = SDL_main(1, argv);
    std::string err = testing::internal::GetCapturedStderr();
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "");
    EXPECT_FALSE(FileExists("save/config"));
}

TEST(Shell, SceneChainRunsUntilAnIdWithoutAScene) {
    TempRunDir dir(true);
    ScriptReset();
    BootGame();
    for (int id : {0, 3, 4, 7, 42, -1}) {
        g_scene = id;
        RunScenes();  // returns at once
        EXPECT_EQ(g_scene, id);
    }
    ShutdownGame();
}

TEST(Shell, NoVideoModeMeansItsMessageAndStatusOne) {
    TempRunDir dir(true);
    ScriptReset();
    ScriptFailVideoMode(true);
    testing::internal::CaptureStderr();
    char name[] = "kovrin";
    char *argv[] = {name, nullptr};
    int status = SDL_main(1, argv);
    std::string err = testing::internal::GetCapturedStderr();
    ScriptFailVideoMode(false);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Couldn't set video mode: no screen for this test\n");
    EXPECT_FALSE(FileExists("save/config")) << "nothing ran, nothing saved";
}

TEST(Shell, FreshScreenIsBlackBeforeTheFirstPalette) {
    // Giving the screen its palette makes the library convert every pixel,
    // so none may be left as the allocator handed it out.
    TempRunDir dir(true);
    ScriptReset();
    ScriptDirtyFreshScreen(true);
    ASSERT_EQ(OpenScreen(1), 0);
    ScriptDirtyFreshScreen(false);
    int dirty = 0;
    for (int y = 0; y < SCREEN_H; y++)
        for (int x = 0; x < SCREEN_W; x++) dirty += ScreenPixel(x, y) != 0;
    EXPECT_EQ(dirty, 0) << "pixels of the fresh screen left as they were";
    // The palette of the run tree is in place all the same.
    SDL_Surface *palette = SDL_LoadBMP("image/color.bmp");
    ASSERT_NE(palette, nullptr);
    int differ = 0;
    for (int i = 0; i < 256; i++) {
        const SDL_Color want = palette->format->palette->colors[i];
        const SDL_Color got = g_screen->format->palette->colors[i];
        differ += got.r != want.r || got.g != want.g || got.b != want.b;
    }
    EXPECT_EQ(differ, 0) << "palette entries unlike the run tree's";
    SDL_FreeSurface(palette);
    ReleaseAllBitmaps();
    SDL_Quit();
    g_screen = nullptr;
}

// sys_posix_test.cpp - the seam as the desktop and handheld programs link it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sys.h"

// Where the console's menu program is missing, the hand-over returns and the
// program goes on to end normally (here: the child's own exit code 42).
TEST(SysPosix, MenuHandOverReturnsWhenTheMenuIsMissing) {
    if (std::filesystem::exists("/usr/gp2x/gp2xmenu")) GTEST_SKIP() << "this machine has the console's menu";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SysExecMenu();
        _exit(42);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

// Pointer motion (or a pad's axes) arrives faster than one event a frame;
// SDL's queue holds only so many and drops what comes when it is full. The
// seam empties it every frame, so a close request is never dropped, and
// hands the close request on ahead of the rest.
TEST(SysPosix, EachPollEmptiesTheQueueAndHandsOnTheQuitRequest) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(320, 240, 8, SDL_SWSURFACE), nullptr) << SDL_GetError();
    SDL_Event drained;
    while (SysPollEvent(&drained)) {
    }
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    for (int frame = 0; frame < 10; frame++) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (int m = 0; m < 60; m++) SDL_PushEvent(&motion);
        if (frame == 6) {
            ASSERT_EQ(SDL_PushEvent(&quit), 0) << "the queue is full";
        }
        for (int m = 0; m < 30; m++) SDL_PushEvent(&motion);
        SDL_Event taken = {};
        EXPECT_EQ(SysPollEvent(&taken), 1);
        EXPECT_EQ(taken.type == SDL_QUIT, frame == 6);
        SDL_Event left;
        EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_ALLEVENTS), 0);
    }
    SDL_Quit();
}

// With no display, the SDL 1.2 on SDL 2 falls back to a video that shows
// nothing. The seam takes such a video only when SDL_VIDEODRIVER names it,
// alone or in a list, and otherwise refuses it with SDL's error saying why.
TEST(SysPosix, AVideoThatShowsNothingIsTakenOnlyByName) {
    struct Saved {
        const char *name;
        std::string value;
        bool set;
    } saved[] = {{"SDL_VIDEODRIVER", "", false},
                 {"DISPLAY", "", false},
                 {"WAYLAND_DISPLAY", "", false},
                 {"XDG_RUNTIME_DIR", "", false}};
    for (Saved &s : saved) {
        const char *v = getenv(s.name);
        s.set = v != nullptr;
        if (v != nullptr) s.value = v;
    }
    // No display of this machine's, X's or Wayland's.
    char runtime[] = "/tmp/kovrin-no-display-XXXXXX";
    ASSERT_NE(mkdtemp(runtime), nullptr);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    const struct {
        const char *asked;  // SDL_VIDEODRIVER, or none
        int shown;
    } cases[] = {{nullptr, 0}, {"dummy", 1}, {"offscreen", 1}, {"x11,offscreen", 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked ? c.asked : "(none)");
        if (c.asked) {
            setenv("SDL_VIDEODRIVER", c.asked, 1);
        } else {
            unsetenv("SDL_VIDEODRIVER");
        }
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        char name[32] = "";
        SDL_VideoDriverName(name, sizeof name);
        const std::string driver = name;
        const int shown = SysVideoShown();
        const std::string error = SDL_GetError();
        SDL_Quit();
        if (driver != "dummy" && driver != "offscreen") {
            ADD_FAILURE() << "SDL took " << driver << " with no display";
            continue;
        }
        EXPECT_EQ(shown, c.shown) << driver;
        if (!c.shown) {
            EXPECT_NE(error.find("SDL's " + driver + " video shows nothing"), std::string::npos) << error;
        }
    }
    for (const Saved &s : saved) {
        if (s.set) {
            setenv(s.name, s.value.c_str(), 1);
        } else {
            unsetenv(s.name);
        }
    }
    rmdir(runtime);
}

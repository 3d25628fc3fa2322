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

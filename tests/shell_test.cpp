// shell_test.cpp - start-up, the scene chain and shutdown of the whole program.
#include <gtest/gtest.h>

#include "platform/function.h"
#include "platform/variant.h"
#include "shell/init.h"
#include "shell/scene.h"
#include "support/harness.h"

TEST(Shell, UnknownSceneIdEndsTheProgramThroughExit) {
    TempRunDir dir(true);
    ScriptReset();
    BootGame();
    g_scene = 42;
    RunScenes();
    ShutdownGame();
    EXPECT_EQ(ReadFile("save/config").size(), 4096u);
    EXPECT_EQ(ScriptExecMenuCount(), kHandheld ? 1 : 0);
}

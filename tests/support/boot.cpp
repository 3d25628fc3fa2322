// boot.cpp - starting and stopping the whole game inside a test.
#include <gtest/gtest.h>

#include "platform/function.h"
#include "shell/init.h"
#include "shell/scene.h"
#include "support/audio_log.h"
#include "support/harness.h"

void BootGame() {
    ASSERT_EQ(OpenScreen(1), 0) << SDL_GetError();
    FunctionInit();
    main_init();
}

void RunScenes() { scenemanager(); }

void ShutdownGame() { ExitProgram(); }

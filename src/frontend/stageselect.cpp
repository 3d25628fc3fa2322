// stageselect.cpp - the stage-select scene: one picture, left again by the
// confirm or the cancel key for the title. It offers no choice yet and
// changes nothing.
#include "frontend/stageselect.h"

#include "audio/util_snd.h"
#include "common/scene_id.h"
#include "platform/function.h"

static constexpr int kStageSelectSlot = 2;

static int scene_exit = 0;

static void stageselect_init() {
    scene_exit = 1;
    LoadBitmap("image/title/stageselect.bmp", kStageSelectSlot, 1);
}

static void stageselect_keys() {
    if (IsPushOKKey()) {
        g_scene = SCENE_TITLE;
        scene_exit = 0;
    }
    if (IsPushCancelKey()) {
        g_scene = SCENE_TITLE;
        scene_exit = 0;
    }
}

static void stageselect_drow() {
    ClearSecondary();
    Blt(kStageSelectSlot, 0, 0);
    KeyInput();
}

static void stageselect_relese() {
    ReleaseAllBitmaps();
    soundStopBgm(0);
}

void stageselect_main() {
    stageselect_init();
    while (scene_exit) {
        stageselect_keys();
        stageselect_drow();
        halt();
        FPSWait();
        if (system_keys() == 0) scene_exit = 0;
    }
    stageselect_relese();
}

// logo.cpp - the logo scene: one full-screen picture shown for 182 frames,
// or until one of the two action keys is pushed; then the title.
#include "frontend/logo.h"

#include "audio/util_snd.h"
#include "common/scene_id.h"
#include "platform/function.h"

static constexpr int kLogoSlot = 2;
// The logo leaves in the frame in which more than this many frames have
// been drawn; that frame is still drawn, so it shows for 182 frames.
static constexpr int kLogoFrames = 180;

static int scene_exit = 0;
static int demo = 0;  // frames drawn so far

static void logo_init() {
    scene_exit = 1;
    demo = 0;
    LoadBitmap("image/a_logo.bmp", kLogoSlot, 1);
    soundStopBgm(0);
}

static void logo_keys() {
    if (IsPushKey(gameflag[GF_KEY_MAIN]) || IsPushKey(gameflag[GF_KEY_SUB]) || demo > kLogoFrames) {
        gameflag[GF_LEAVE_CODE] = 0;
        g_scene = SCENE_TITLE;
        scene_exit = 0;
    }
}

static void logo_drow() {
    ClearSecondary();
    demo++;
    Blt(kLogoSlot, 0, 0);
    KeyInput();
}

static void logo_relese() {
    ReleaseAllBitmaps();
    soundStopBgm(0);
}

void logo_main() {
    logo_init();
    while (scene_exit) {
        logo_keys();
        logo_drow();
        halt();
        FPSWait();
        if (system_keys() == 0) scene_exit = 0;
    }
    logo_relese();
}

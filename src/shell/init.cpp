// init.cpp - start-up and shutdown of the program.
#include "shell/init.h"

#include <cstdio>

#include "audio/util_snd.h"
#include "platform/function.h"
#include "platform/sys.h"
#include "platform/variant.h"
#include "shell/scene.h"

// Music slots and effect slots filled at start-up; every piece loops forever.
static const char *const kBgmFiles[BGM_COUNT] = {
    "sound/bgm/01.ogg", "sound/bgm/02.ogg", "sound/bgm/03.ogg", "sound/bgm/04.ogg",
    "sound/bgm/05.ogg", "sound/bgm/06.ogg", "sound/bgm/07.ogg",
};
static const char *const kSeFiles[SE_COUNT] = {
    "sound/se/pelk.wav",   "sound/se/hit1.wav", "sound/se/kan.wav",  "sound/se/oo.wav",   "sound/se/msg.wav",
    "sound/se/select.wav", "sound/se/sw.wav",   "sound/se/jump.wav", "sound/se/puwa.wav",
};

static constexpr int kPaletteSlot = 1;

int OpenScreen(int argc) {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) return 1;
    // Any argument at all asks for full screen; its text is not read. A
    // video that shows nothing opens no screen the player could see: the
    // start fails as one that cannot open its screen, instead of playing
    // unseen.
    g_screen =
        SysVideoShown() ? SDL_SetVideoMode(SCREEN_W, SCREEN_H, 8, argc < 2 ? 0 : SDL_FULLSCREEN) : nullptr;
    // Loading the palette may replace SDL's error text; keep the one that
    // tells why the screen failed.
    char videoError[256] = "";
    if (g_screen == nullptr) snprintf(videoError, sizeof videoError, "%s", SDL_GetError());
    // A fresh screen holds whatever memory it was given; a new palette makes
    // the library convert every pixel of it, so they must have a value.
    if (g_screen != nullptr) SDL_FillRect(g_screen, nullptr, 0);
    LoadBitmap("image/color.bmp", kPaletteSlot, 0);
    SetGscreenPalette(kPaletteSlot);
    if (g_screen == nullptr) {
        fprintf(stderr, "Couldn't set video mode: %s\n", videoError);
        ReleaseBitmap(kPaletteSlot);
        SDL_Quit();
        return 1;
    }
    SDL_WM_SetCaption("kovrin", "");
    SDL_ShowCursor(SDL_DISABLE);
    return 0;
}

int SDL_main(int argc, char **argv) {
    (void)argv;
    if (OpenScreen(argc) != 0) return 1;
    FunctionInit();
    main_init();
    scenemanager();
    ExitProgram();
    return 0;
}

void main_init() {
    g_scene = SCENE_LOGO;
    main_init_config();
    for (int slot = 0; slot < BGM_COUNT; slot++) soundLoadBuffer(slot, kBgmFiles[slot], -1);
    for (int slot = 0; slot < SE_COUNT; slot++) soundLoadBufferSE(slot, kSeFiles[slot]);
    Set_Volume(gameflag[GF_VOLUME]);
}

void ExitProgram() {
    soundStopBgm(0);
    soundStopSeAll();
    soundRelease();
    SaveGameFlag("save/config");
    closePAD();
    SDL_Quit();
    g_screen = nullptr;
    if constexpr (kExecMenuAtExit) SysExecMenu();  // returns only when the menu cannot start
}

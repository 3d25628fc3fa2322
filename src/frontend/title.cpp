// title.cpp - the title menu: new game, stage select and quit side by side,
// the chosen one underlined. A new game writes fresh resume files and
// enters the stage.
#include "frontend/title.h"

#include "audio/util_snd.h"
#include "common/scene_id.h"
#include "platform/function.h"

static constexpr int kTitleSlot = 5;
static constexpr int kUnderlineSlot = 3;

// The menu entries, left to right.
enum TitleEntry { ENTRY_NEW_GAME = 0, ENTRY_STAGE_SELECT = 1, ENTRY_QUIT = 2, ENTRY_COUNT = 3 };

// The underline: the 32 by 4 rectangle at the top left of its picture,
// drawn under the chosen entry's label.
static constexpr int kUnderlineW = 32;
static constexpr int kUnderlineH = 4;
static constexpr int kUnderlineX[ENTRY_COUNT] = {66, 145, 224};
static constexpr int kUnderlineY = 188;

// The highest stage number the game knows.
static constexpr int kStageNoMax = 50;

// Leave codes written when the title hands over.
static constexpr int kLeaveNewGame = 4;
static constexpr int kLeaveQuit = 10;

static int scene_exit = 0;
static int mode = ENTRY_NEW_GAME;  // the chosen entry

static void title_init() {
    mode = ENTRY_NEW_GAME;
    scene_exit = 1;
    LoadBitmap("image/title/title1.bmp", kTitleSlot, 1);
    LoadBitmap("image/title/scl.bmp", kUnderlineSlot, 1);
    // A stage left unfinished is the one a new game starts from.
    if (gameflag[GF_RESUME_STAGE] != -1) gameflag[GF_STAGE_NO] = gameflag[GF_RESUME_STAGE];
    if (gameflag[GF_STAGE_NO] > kStageNoMax) gameflag[GF_STAGE_NO] = kStageNoMax;
    soundPlayBgm(BGM_TITLE);  // from its beginning, also when it already plays
}

void title_init_save_data() {
    gameflag2[0] = 256;
    gameflag2[1] = 48;
    gameflag2[2] = gameflag[GF_STAGE_SET] == 1 ? 2 : 1;
    gameflag2[3] = gameflag[GF_STAGE_NO];
    gameflag2[5] = 3;
    gameflag2[6] = 3;
}

static void StartNewGame() {
    ResetGameFlag2();
    title_init_save_data();
    gameflag[GF_TIME_RECORD] = 0;
    gameflag[GF_RESUME_STAGE] = -1;
    gameflag[GF_MINIMAP] = 0;
    gameflag[GF_NEW_GAME] = 1;
    gameflag[GF_MAP_VIEW] = 0;
    gameflag[GF_FROM_SELECT] = 0;
    SaveGameFlag2("save/work.sav");
    ResetGameFlag2();
    SaveGameFlag2("save/item_wk.sav");
    gameflag[GF_LEAVE_CODE] = kLeaveNewGame;
    g_scene = SCENE_STAGE;
    scene_exit = 0;
}

static void title_keys() {
    if (IsPushKey(gameflag[GF_KEY_LEFT])) {
        soundPlaySe(SE_SELECT);
        mode--;
        if (mode < 0) mode = ENTRY_COUNT - 1;
    } else if (IsPushKey(gameflag[GF_KEY_RIGHT])) {
        soundPlaySe(SE_SELECT);
        mode++;
        if (mode >= ENTRY_COUNT) mode = 0;
    }

    // Confirm acts on the entry as just moved.
    if (IsPushOKKey()) {
        switch (mode) {
            case ENTRY_QUIT:
                gameflag[GF_RESUME_STAGE] = -1;
                gameflag[GF_LEAVE_CODE] = kLeaveQuit;
                g_scene = SCENE_QUIT;
                scene_exit = 0;
                break;
            case ENTRY_STAGE_SELECT:
                g_scene = SCENE_STAGESELECT;
                scene_exit = 0;
                break;
            case ENTRY_NEW_GAME:
                StartNewGame();
                break;
        }
    }
}

static void title_drow() {
    ClearSecondary();
    Blt(kTitleSlot, 0, 0);
    BltRect(kUnderlineSlot, kUnderlineX[mode], kUnderlineY, 0, 0, kUnderlineW, kUnderlineH);
    KeyInput();
}

static void title_relese() {
    ReleaseAllBitmaps();
    soundStopBgm(0);
}

void title_main() {
    title_init();
    while (scene_exit) {
        title_keys();
        title_drow();
        halt();
        FPSWait();
        if (system_keys() == 0) scene_exit = 0;
    }
    title_relese();
}

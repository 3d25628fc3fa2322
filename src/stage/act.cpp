// act.cpp - the stage scene: the timing game.
//
// A cue sounds every 121 frames; the player pushes the action key as soon as
// possible after it. A push within the 60-frame hit window splits the log:
// 1000 points while more than 50 frames of the window are left, else ten
// points per frame left. The play lasts 3600 frames, then the results show
// the score until OK is pushed, and the stage returns to the title.
#include <cstdio>
#include <cstring>

#include "audio/util_snd.h"
#include "common/scene_id.h"
#include "platform/dconv.h"
#include "platform/function.h"
#include "stage/act.h"
#include "stage/act_internal.h"
#include "stage/act_shot.h"

// Sub-states of the stage.
enum StageState {
    SN_START = 0,     // two frames that swallow any early push
    SN_PLAY = 1,      // the timed play
    SN_RESULTS = 2,   // the score until OK
    SN_MAP_VIEW = 6,  // one frame instead of the play when the map view is asked for
    SN_LEAVE = 10,    // one black frame, then the scene ends
};

// Bitmap slots of the stage.
enum StageSlot {
    SLOT_SPRITES = 1,  // character, cue figure, log, pieces, labels
    SLOT_BACK = 2,     // background picture
    SLOT_CLEAR = 3,    // results picture
    SLOT_FONT = 18,    // digits, 10 by 8 pixels each from (0, 0)
};

// The stage plays the same piece as the title.
inline constexpr int kStageBgm = BGM_TITLE;

inline constexpr int kDigitW = 10;
inline constexpr int kDigitH = 8;

inline constexpr int kPlayFrames = 3600;
inline constexpr int kCueInterval = 120;  // the cue sounds when the timer passes this
inline constexpr int kHitWindow = 60;
inline constexpr int kPerfectAbove = 50;  // window frames left for a perfect hit
inline constexpr int kPerfectPoints = 1000;
inline constexpr int kSwingFrames = 30;
inline constexpr int kResultsGuard = 60;  // results frames before OK is taken

// The best-value table holds one entry per stage (stage n of set s at
// 50 * s + n). This game has one stage, and it keeps its best value in the
// entry of stage 1 of the first set, on top of the area number (always 0).
inline constexpr int kBestValueEntry = GF_BEST_VALUE + 1;

// Where the hit effects start.
inline constexpr int kPopupX = 130;
inline constexpr int kPopupY = 164;
inline constexpr int kPieceX = 150;
inline constexpr int kPieceY = 164;

static int scene_exit;
static int sn;
static int demo[10];  // demo[0] counts the frames of the start and results states
static int map_rot_info;
static char string[1024];

PShotF pshotf[PSHOTF_MAX];
PShotF2 pshotf2[PSHOTF2_MAX];

static void act_init();
static void act_drow();
static void act_relese();
static void act_keys();
static void stage_start();
static void stage_endj();
static void stage_claer();
static void stage_map_view();
static void stage_leave();
static void se_wav(int n);
static void playerdisp();
static void mapdisp();
static void debugdisp();

void act_main() {
    act_init();
    while (scene_exit) {
        act_drow();
        FPSWait();
        if (system_keys() == 0) scene_exit = 0;
    }
    act_relese();
}

static void act_init() {
    scene_exit = 1;
    sn = SN_START;
    stage = 0;
    map_rot_info = 0;
    std::memset(player, 0, sizeof player);
    std::memset(demo, 0, sizeof demo);
    std::memset(save_data, 0, sizeof save_data);
    std::memset(item_wk, 0, sizeof item_wk);
    std::memset(pshotf, 0, sizeof pshotf);
    std::memset(pshotf2, 0, sizeof pshotf2);
    std::memset(replay, 0, sizeof replay);
    std::memset(string, 0, sizeof string);

    ResetGameFlag2();

    player[P_TIME_LEFT] = kPlayFrames;

    soundPlayBgm(kStageBgm);

    gameflag[GF_STAGE_OVER] = 0;
    gameflag[GF_NEW_GAME] = 0;

    std::snprintf(string, sizeof string, "image/player/ri%d.bmp", 0);
    LoadBitmap(string, SLOT_SPRITES, 1);
    LoadBitmap("image/bak/bak.bmp", SLOT_BACK, 1);
    LoadBitmap("image/player/clear.bmp", SLOT_CLEAR, 1);
    LoadBitmap("image/sys/fonts2.bmp", SLOT_FONT, 1);

    if (gameflag[GF_MAP_VIEW] != 0) sn = SN_MAP_VIEW;
}

// One frame: the steps of the current state, then present and sample input.
// A state change made by a step shows from the next frame on.
static void act_drow() {
    ClearSecondary();
    switch (sn) {
        case SN_START:
            playerdisp();
            p_shot_f_disp();
            stage_start();
            debugdisp();
            break;
        case SN_PLAY:
            act_keys();
            playerdisp();
            p_shot_f2_disp();
            p_shot_f_disp();
            mapdisp();
            debugdisp();
            stage_endj();
            break;
        case SN_RESULTS:
            playerdisp();
            p_shot_f2_disp();
            p_shot_f_disp();
            mapdisp();
            stage_claer();
            debugdisp();
            break;
        case SN_MAP_VIEW:
            stage_map_view();
            break;
        default:
            stage_leave();
            break;
    }
    halt();
    KeyInput();
}

static void act_relese() {
    save_file_w();
    ReleaseAllBitmaps();
}

// The start state: an extra sample swallows any push made so far, and after
// two frames the play begins.
static void stage_start() {
    KeyInput();
    demo[0]++;
    if (demo[0] > 1) {
        demo[0] = 0;
        sn = SN_PLAY;
    }
}

// The timing rule, first step of every play frame.
static void act_keys() {
    player[P_CUE_TIMER]++;
    if (player[P_CUE_TIMER] > kCueInterval) {
        se_wav(SE_CUE);
        player[P_CUE_TIMER] = 0;
        player[P_HIT_WINDOW] = kHitWindow;
        player[P_SWUNG] = 0;
    }

    if (IsPushKey(gameflag[GF_KEY_MAIN])) {
        // Only the first push after a cue can hit the log.
        if (player[P_HIT_WINDOW] > 0 && player[P_SWUNG] == 0) {
            const int points =
                player[P_HIT_WINDOW] > kPerfectAbove ? kPerfectPoints : player[P_HIT_WINDOW] * 10;
            player[P_SCORE] += points;
            p_shot_f2_set(kPopupX, kPopupY, points);
            se_wav(points == kPerfectPoints ? SE_PERFECT : SE_HIT);
            p_shot_f_set(kPieceX, kPieceY, 0);
            p_shot_f_set(kPieceX, kPieceY, 1);
        }
        // Every push swings and restarts the wait for the next cue.
        player[P_SWUNG] = 1;
        player[P_CUE_TIMER] = 0;
        player[P_HIT_WINDOW] = 0;
        player[P_SWING_TIMER] = kSwingFrames;
    }

    if (player[P_HIT_WINDOW] > 0) player[P_HIT_WINDOW]--;
    if (player[P_SWING_TIMER] > 0) player[P_SWING_TIMER]--;
    if (player[P_TIME_LEFT] > 0) player[P_TIME_LEFT]--;
}

// Last step of a play frame: time up ends the play.
static void stage_endj() {
    if (player[P_TIME_LEFT] > 0) return;
    se_wav(SE_END);
    soundStopBgm(kStageBgm);
    sn = SN_RESULTS;
    demo[0] = 0;
}

// The results: picture and score; OK after the guard frames leaves, first
// taking the score as the best value when it is lower than the one kept.
static void stage_claer() {
    demo[0]++;
    Blt(SLOT_CLEAR, 0, 0);
    BltNumericImage2(player[P_SCORE], 8, 130, 70, SLOT_FONT, 0, 0, kDigitW, kDigitH);

    if (IsPushOKKey() && demo[0] > kResultsGuard) {
        const int entry = kBestValueEntry + save_data[SAVE_DATA_AREA];
        if (gameflag[entry] > player[P_SCORE]) {
            gameflag[entry] = player[P_SCORE];
            replay_file_save(1);
        }
        g_scene = SCENE_TITLE;
        sn = SN_LEAVE;
    }
}

// The map view: the stage has no map, items or enemies to show, so its one
// frame shows the empty scene (background and the score and time display)
// and, finding no enemy left, goes straight to the results.
static void stage_map_view() {
    Blt(SLOT_BACK, 0, 0);
    mapdisp();
    debugdisp();
    sn = SN_RESULTS;
    demo[0] = 0;
}

// The leave state: one black frame, then the loop ends.
static void stage_leave() {
    player[P_CUE_TIMER] = 0;
    player[P_HIT_WINDOW] = 0;
    scene_exit = 0;
}

static void se_wav(int n) { soundPlaySe(n); }

// ---------------------------------------------------------------------------
// Drawing

// Background, the character (swinging for the 29 frames after a push), the
// cue figure (alert while the log can be hit) and the log.
static void playerdisp() {
    Blt(SLOT_BACK, 0, 0);

    const bool swinging = player[P_SWUNG] == 1 && player[P_SWING_TIMER] > 0;
    BltRect(SLOT_SPRITES, 150, 100, swinging ? 192 : 128, 0, 64, 96);

    const bool alert = player[P_HIT_WINDOW] > 0;
    BltRect(SLOT_SPRITES, 80, 132, alert ? 160 : 96, 96, 64, 64);

    if (alert && player[P_SWUNG] == 0) BltRect(SLOT_SPRITES, 150, 164, 0, 32, 32, 32);
}

// The score and the seconds left.
static void mapdisp() {
    BltRect(SLOT_SPRITES, 0, 0, 0, 160, 96, 32);
    BltNumericImage2(player[P_SCORE], 9, 50, 10, SLOT_FONT, 0, 0, kDigitW, kDigitH);

    BltRect(SLOT_SPRITES, 0, 32, 0, 192, 96, 32);
    BltNumericImage2(player[P_TIME_LEFT] / 60, 2, 150, 42, SLOT_FONT, 0, 0, kDigitW, kDigitH);
}

// The debug overlay: the timing counters, the map rotation and two angles
// of the (unused) map vector, which stays at (0, 0).
static void debugdisp() {
    if (g_DebugDisp == 0) return;
    const int rows[7] = {
        player[P_CUE_TIMER], player[P_HIT_WINDOW], player[P_SWUNG], player[P_SWING_TIMER],
        map_rot_info,        funcTan2(0, 0),       MOTatan(0, 0),
    };
    for (int i = 0; i < 7; i++) {
        BltNumericImage(rows[i], 8, 10, 10 + 10 * i, SLOT_FONT, 0, 0, kDigitW, kDigitH);
    }
}

// ---------------------------------------------------------------------------
// Effects

void p_shot_f_set(int x, int y, int kind) {
    for (PShotF &p : pshotf) {
        if (p.active != 0) continue;
        p.active = 1;
        p.x = x;
        p.y = y;
        p.life = 60;
        p.kind = kind;
        return;
    }
}

void p_shot_f_disp() {
    for (PShotF &p : pshotf) {
        if (p.active != 1) continue;
        BltRect(SLOT_SPRITES, p.x, p.y, p.kind == 0 ? 0 : 32, 64, 32, 32);
        p.x += p.kind == 0 ? -20 : 20;
        p.y -= 10;
        p.life--;
        if (p.life == 0) p.active = 0;
    }
}

void p_shot_f2_set(int x, int y, int value) {
    for (PShotF2 &p : pshotf2) {
        if (p.active != 0) continue;
        p.x = x;
        p.y = y;
        p.value = value;
        p.active = 1;
        p.age = 0;
        return;
    }
}

void p_shot_f2_disp() {
    for (PShotF2 &p : pshotf2) {
        if (p.active != 1) continue;
        BltNumericImage2(p.value, 4, p.x, p.y, SLOT_FONT, 0, 0, kDigitW, kDigitH);
        p.y -= p.age / 10;
        p.age++;
        if (p.age > 99) p.active = 0;
    }
}

// act_save.cpp - the stage's records and the files the stage writes: the
// settings record and the two resume files when the stage ends, and the
// replay file after a new best value.
#include <cstdio>

#include "platform/function.h"
#include "stage/act.h"
#include "stage/act_internal.h"

int player[PLAYER_MAX];
int stage;
int save_data[SAVE_DATA_MAX];
int item_wk[ITEM_WK_MAX];
int replay[REPLAY_MAX];

void save_file_w() {
    SaveGameFlag("save/config");

    ResetGameFlag2();
    save_data[5] = player[P_TIME_LEFT];
    save_data[2] = stage;
    save_data[0] = player[P_CUE_TIMER];
    save_data[1] = player[P_HIT_WINDOW];
    save_data[4] = player[P_SWING_TIMER];
    for (int i = 0; i < SAVE_DATA_MAX; ++i) gameflag2[i] = save_data[i];
    SaveGameFlag2("save/work.sav");

    ResetGameFlag2();
    for (int i = 0; i < ITEM_WK_MAX; ++i) gameflag2[i] = item_wk[i];
    SaveGameFlag2("save/item_wk.sav");
}

// The file is named by the stage and its area; kind does not enter the name.
void replay_file_save(int kind) {
    (void)kind;
    char path[64];
    std::snprintf(path, sizeof path, "replay/%d/replay_data_j%d.dat", stage, save_data[SAVE_DATA_AREA]);

    static unsigned char bytes[REPLAY_MAX * 4];
    PackWords(replay, REPLAY_MAX, bytes);
    SaveFile(path, bytes, static_cast<int>(sizeof bytes));
}

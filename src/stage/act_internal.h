// act_internal.h - the stage's records, shared between the files of the
// stage module (act.cpp runs the game, act_save.cpp writes its files).
// Nothing outside src/stage includes this.
#pragma once

// The player record: 50 words, of which the timing game uses six. Their
// indices matter: part of the record goes into the resume file.
inline constexpr int PLAYER_MAX = 50;
enum PlayerField {
    P_CUE_TIMER = 0,    // frames since the last cue or push
    P_HIT_WINDOW = 1,   // frames left to hit the log; 60 at each cue
    P_SWUNG = 2,        // 1 after a push, 0 again at the next cue
    P_SWING_TIMER = 3,  // 30 at each push; the swing pose shows while above 0
    P_SCORE = 4,        // points of this play
    P_TIME_LEFT = 8,    // play frames left; 3600 at entry
};
extern int player[PLAYER_MAX];

extern int stage;  // stage number, 0 in this game

inline constexpr int SAVE_DATA_MAX = 512;
inline constexpr int SAVE_DATA_AREA = 3;  // word holding the area number
extern int save_data[SAVE_DATA_MAX];

inline constexpr int ITEM_WK_MAX = 500;
extern int item_wk[ITEM_WK_MAX];

inline constexpr int REPLAY_MAX = 36000;  // words: 144000 bytes
extern int replay[REPLAY_MAX];

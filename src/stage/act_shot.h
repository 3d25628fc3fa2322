// act_shot.h - the stage's two effect pools: the pieces of a split log that
// fly apart, and the score pop-ups that rise off the screen. Both are drawn
// and advanced once per frame by the stage (act.cpp); nothing outside
// src/stage and its tests includes this.
#pragma once

// A flying piece: drawn 60 times, moving 20 pixels sideways and 10 up each.
struct PShotF {
    int active;  // 1 while the slot is in use
    int x, y;    // top-left corner on the screen
    int life;    // draws left; 60 at spawn
    int kind;    // 0 flies to the left, anything else to the right
};
inline constexpr int PSHOTF_MAX = 40;
extern PShotF pshotf[PSHOTF_MAX];

// A score pop-up: four digits that stand for 10 frames, then rise faster
// and faster until their 100th draw.
struct PShotF2 {
    int x, y;    // the number's field; its first digit is 20 pixels right
    int active;  // 1 while the slot is in use
    int age;     // draws so far
    int value;   // the points shown
};
inline constexpr int PSHOTF2_MAX = 80;
extern PShotF2 pshotf2[PSHOTF2_MAX];

// Spawns a piece in the first free slot; dropped when all 40 are in use.
void p_shot_f_set(int x, int y, int kind);
// Draws every live piece from the sprite sheet and moves it one frame on.
void p_shot_f_disp();
// Spawns a pop-up in the first free slot; dropped when all 80 are in use.
void p_shot_f2_set(int x, int y, int value);
// Draws every live pop-up from the digit font and moves it one frame on.
void p_shot_f2_disp();

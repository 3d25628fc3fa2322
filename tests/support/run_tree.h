// run_tree.h - the files of the run tree (assets/) as the game uses them: one
// list for every test that walks them.
#pragma once

#include <string>

#include "common/scene_id.h"

// A picture, its size, the slot the game loads it into and the scene that
// loads it (color.bmp gives only the palette: no slot, read at start-up).
struct RunTreePicture {
    const char *path;
    int w, h;
    int slot, scene;
};
inline constexpr RunTreePicture kRunTreePictures[] = {
    {"image/color.bmp", 128, 128, -1, SCENE_QUIT},
    {"image/a_logo.bmp", 320, 240, 2, SCENE_LOGO},
    {"image/title/title1.bmp", 320, 240, 5, SCENE_TITLE},
    {"image/title/scl.bmp", 32, 4, 3, SCENE_TITLE},
    {"image/title/stageselect.bmp", 320, 240, 2, SCENE_STAGESELECT},
    {"image/player/ri0.bmp", 256, 224, 1, SCENE_STAGE},
    {"image/bak/bak.bmp", 320, 240, 2, SCENE_STAGE},
    {"image/player/clear.bmp", 320, 240, 3, SCENE_STAGE},
    {"image/sys/fonts2.bmp", 100, 8, 18, SCENE_STAGE},
};

// The seven music pieces, sound/bgm/01.ogg to 07.ogg.
inline constexpr int kRunTreeMusicPieces = 7;
inline std::string RunTreeMusicPath(int n) { return "sound/bgm/0" + std::to_string(n) + ".ogg"; }

// The nine effects, in the order of their slots.
inline constexpr const char *kRunTreeEffects[] = {"pelk",   "hit1", "kan",  "oo",  "msg",
                                                  "select", "sw",   "jump", "puwa"};
inline std::string RunTreeEffectPath(const char *name) { return std::string("sound/se/") + name + ".wav"; }

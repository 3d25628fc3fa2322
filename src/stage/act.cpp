// act.cpp - the stage scene (not built yet: it returns to the title).
#include "stage/act.h"

#include "shell/scene.h"

void act_main() { g_scene = SCENE_TITLE; }

// stageselect.cpp - the stageselect scene (not built yet: it ends the program at once).
#include "frontend/stageselect.h"

#include "shell/scene.h"

void stageselect_main() { g_scene = SCENE_QUIT; }

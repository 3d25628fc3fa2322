// title.cpp - the title scene (not built yet: it ends the program at once).
#include "frontend/title.h"

#include "shell/scene.h"

void title_main() { g_scene = SCENE_QUIT; }

void title_init_save_data() {}

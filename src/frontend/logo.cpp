// logo.cpp - the logo scene (not built yet: it ends the program at once).
#include "frontend/logo.h"

#include "shell/scene.h"

void logo_main() { g_scene = SCENE_QUIT; }

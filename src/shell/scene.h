// scene.h - the scene manager.
#pragma once

#include "common/scene_id.h"

// Runs one scene after another by g_scene until it names none.
void scenemanager();

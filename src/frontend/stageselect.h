// stageselect.h - the stageselect scene.
#pragma once

// Runs the scene until it leaves; the next scene id is left in g_scene.
void stageselect_main();

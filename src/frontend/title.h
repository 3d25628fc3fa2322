// title.h - the title scene.
#pragma once

// Runs the scene until it leaves; the next scene id is left in g_scene.
void title_main();

// Fills gameflag2 with the resume record of a new game.
void title_init_save_data();

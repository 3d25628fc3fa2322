// logo.h - the logo scene.
#pragma once

// Runs the scene until it leaves; the next scene id is left in g_scene.
void logo_main();

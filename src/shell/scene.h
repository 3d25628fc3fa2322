// scene.h - the scene ids and the scene manager.
#pragma once

// The scene to run next; any id without a scene ends the program.
extern int g_scene;

enum SceneId {
    SCENE_QUIT = 0,
    SCENE_TITLE = 1,
    SCENE_STAGE = 2,
    SCENE_LOGO = 5,
    SCENE_STAGESELECT = 6,
};

// Runs one scene after another by g_scene until it names none.
void scenemanager();

// scene_id.h - which scene runs next. Below the scenes, the stage and the
// platform layer (whose quit key ends the program by it); the scene manager
// in shell/ runs the scene it names.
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

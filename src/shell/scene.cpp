// scene.cpp - the scene manager.
#include "shell/scene.h"

#include "frontend/logo.h"
#include "frontend/stageselect.h"
#include "frontend/title.h"
#include "stage/act.h"

// Starts with the logo and runs the scene g_scene names until that scene returns. A scene picks
// its successor by writing g_scene first, as the stage does; otherwise it runs again.
int g_scene = SCENE_LOGO;

void scenemanager() {
    for (;;) {
        switch (g_scene) {
            case SCENE_TITLE:
                title_main();
                break;
            case SCENE_STAGE:
                act_main();
                break;
            case SCENE_LOGO:
                logo_main();
                break;
            case SCENE_STAGESELECT:
                stageselect_main();
                break;
            default:
                return;
        }
    }
}

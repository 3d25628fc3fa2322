// game_bench.cpp - the whole desktop game, scripted, measuring itself stretch
// by stretch (measure.h): the logo, the title, a whole play with a hit after
// every cue, the results, then a second play shown at several zoom factors.
// Headless (SDL's dummy video) and unpaced: the clock is virtual, so frames
// follow each other without waiting; the mixer makes 16 ms of sound per
// frame on this thread (audio_pump.h). The frames are the game's own, from
// the library the program links; only the machine under it (sys.h) is this
// file's.
//
//   kovrin_bench_game [--quick]     (in a copy of the run tree)
//
// --quick measures 600 frames of the play and 60 of each zoom, and no
// results: enough to see every figure print.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio_pump.h"
#include "measure.h"
#include "platform/function.h"
#include "platform/sys.h"
#include "play_plan.h"
#include "shell/init.h"
#include "shell/scene.h"

namespace {

constexpr int kFrameMs = 16;
constexpr int kLogoFrames = 182;
constexpr int kPlayFrames = 3600;
constexpr int kZooms[] = {2, 3, 7, 204, 319, 2147483647};
constexpr int kZoomCount = sizeof kZooms / sizeof kZooms[0];

bool g_quick = false;
int TitleFrames() { return g_quick ? 60 : 300; }
int PlayFrames() { return g_quick ? 600 : kPlayFrames; }
int ResultsFrames() { return 120; }
int ZoomFrames() { return g_quick ? 60 : 300; }

// --- the machine

Uint32 g_now = 0;
int g_frame = 0;
bool g_holdZ = false, g_holdEscape = false;
Uint8 g_keyState[SDLK_LAST];
bench::Stretch g_stretch;
std::string g_phase;

// --- the script

int g_lastScene = -1, g_sceneStart = 0, g_visit = 0, g_visits[8];

int NextInScene(int frame) {
    if (g_scene != g_lastScene) {
        g_lastScene = g_scene;
        g_sceneStart = frame + 1;
        g_visit = (g_scene >= 0 && g_scene < 8) ? ++g_visits[g_scene] : 0;
    }
    return frame + 1 - g_sceneStart;
}

// Play frame p is stage frame p + 1; a push held in stage frame n acts in
// frame n + 1.
std::vector<int> g_pushes = bench::HitEveryCue(kPlayFrames);

bool PushActsIn(int playFrame) {
    for (int p : g_pushes) {
        if (p == playFrame) return true;
    }
    return false;
}

// Chooses the input and the measured stretch of the frame after `frame`.
std::string Plan(int frame) {
    const int n = NextInScene(frame);
    g_holdZ = g_holdEscape = false;
    switch (g_lastScene) {
        case SCENE_LOGO:
            return "logo";
        case SCENE_TITLE:
            if (g_visit == 1) {
                if (n == TitleFrames()) g_holdZ = true;  // new game
                return n < TitleFrames() ? "title" : "";
            }
            if (n == 3) g_holdZ = true;
            return "";
        case SCENE_STAGE: {
            const int play = n - 1;  // play frame of stage frame n
            g_holdZ = PushActsIn(n);
            if (g_visit == 1 && !g_quick) {
                const int results = n - (kPlayFrames + 1);
                if (results == ResultsFrames()) g_holdZ = true;  // OK: back to the title
                if (play >= 1 && play <= kPlayFrames) return "play";
                if (results >= 1 && results <= ResultsFrames()) return "results";
                return "";
            }
            // The zoomed plays: in the quick run they follow the measured
            // part of the first play.
            int from = 1;
            if (g_quick) {
                if (play >= 1 && play <= PlayFrames()) return "play";
                from = PlayFrames() + 1;
            }
            const int z = play < from ? -1 : (play - from) / ZoomFrames();
            gameflag[GF_SCREEN_ZOOM] = z >= 0 && z < kZoomCount ? kZooms[z] : 0;
            if (z >= kZoomCount) g_holdEscape = true;
            if (z < 0 || z >= kZoomCount) return "";
            return "zoom-" + std::to_string(kZooms[z]);
        }
        default:
            return "";
    }
}

}  // namespace

int SysVideoShown() { return 1; }
Uint32 SysGetTicks() { return g_now; }

void SysDelay(Uint32 ms) { g_now += ms; }

int SysPollEvent(SDL_Event *event) {
    PumpAudio(kFrameMs);  // the sound of the frame just presented
    if (g_stretch.Running()) g_stretch.Frame();
    const std::string next = Plan(g_frame);
    if (next != g_phase) {
        g_stretch.Stop();
        g_phase = next;
        if (!next.empty()) g_stretch.Start(next.c_str());
    }
    g_frame++;
    return SDL_PollEvent(event);
}

Uint8 *SysGetKeyState() {
    std::memset(g_keyState, 0, sizeof g_keyState);
    g_keyState[SDLK_z] = g_holdZ ? 1 : 0;
    g_keyState[SDLK_ESCAPE] = g_holdEscape ? 1 : 0;
    return g_keyState;
}

int SysJoystickInit() { return 0; }
SDL_Joystick *SysJoystickOpen() { return nullptr; }
void SysJoystickClose(SDL_Joystick *) {}
Sint16 SysJoystickAxis(SDL_Joystick *, int) { return 0; }
Uint8 SysJoystickButton(SDL_Joystick *, int) { return 0; }
Uint8 SysJoystickHat(SDL_Joystick *, int) { return SDL_HAT_CENTERED; }
size_t SysWrite(const void *data, size_t size, FILE *file) { return fwrite(data, 1, size, file); }
int SysFlushFile(FILE *file) { return fflush(file) == 0 ? 0 : -1; }
int SysReplaceFile(const char *from, const char *to) { return rename(from, to) == 0 ? 0 : -1; }
void SysSync() {}
void SysExecMenu() {}

int main(int argc, char **argv) {
    g_quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseAudioPump(true);
    if (OpenScreen(1) != 0) return 1;
    FunctionInit();
    main_init();
    g_lastScene = g_scene;
    g_visit = ++g_visits[g_scene];
    g_phase = "logo";
    g_stretch.Start("logo");
    scenemanager();
    g_stretch.Stop();
    ExitProgram();
    return g_visits[SCENE_STAGE] >= 1 ? 0 : 1;
}

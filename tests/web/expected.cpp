// expected.cpp - kovrin_web_expected: what the desktop program shows and
// keeps for the input of a browser test script (browser.script). It plays
// the script on the test harness's virtual clock, through the desktop
// program's game library, and writes into OUTDIR:
//
//   NAME.rgb               each `shot`: the frame's colours, 3 bytes a
//                          pixel, row after row
//   config                 save/config as the game left it
//   replay_data_j0.dat     the replay file, when the play set a record
//
//   kovrin_web_expected SCRIPT OUTDIR
//
// A script has one command a line (# starts a comment). Frames are the
// harness's: input for frame k is what the game samples at the end of
// frame k and acts on in frame k + 1 (support/harness.h). page.test.js reads
// the same script and plays it in the browser.
//
//   hold KEY FROM [FRAMES]   hold a key (z x c up down left right kp8 kp4
//                            kp6 kp2 escape) during FROM .. FROM+FRAMES-1
//   quit FRAME               Escape in that frame
//   shot FRAME NAME          the colours of that frame, to NAME.rgb
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/function.h"
#include "support/harness.h"

namespace {

constexpr int kFrameLimit = 20000;

std::string g_outDir;
std::map<int, std::string> g_shots;  // frame -> name

void Shoot(int frame) {
    auto shot = g_shots.find(frame);
    if (shot == g_shots.end()) return;
    const SDL_Color *colors = g_screen->format->palette->colors;
    std::vector<uint8_t> rgb;
    rgb.reserve(SCREEN_W * SCREEN_H * 3);
    for (int y = 0; y < SCREEN_H; y++) {
        for (int x = 0; x < SCREEN_W; x++) {
            const SDL_Color c = colors[ScreenPixel(x, y)];
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    WriteFile(g_outDir + "/" + shot->second + ".rgb", std::string(rgb.begin(), rgb.end()));
}

bool KeyByName(const std::string &name, SDLKey *key) {
    static const std::map<std::string, SDLKey> keys = {
        {"z", SDLK_z},       {"x", SDLK_x},       {"c", SDLK_c},         {"up", SDLK_UP},
        {"down", SDLK_DOWN}, {"left", SDLK_LEFT}, {"right", SDLK_RIGHT}, {"kp8", SDLK_KP8},
        {"kp4", SDLK_KP4},   {"kp6", SDLK_KP6},   {"kp2", SDLK_KP2},     {"escape", SDLK_ESCAPE},
    };
    auto it = keys.find(name);
    if (it == keys.end()) return false;
    *key = it->second;
    return true;
}

// Reads the script into the harness's input and the shots; false with a
// message on a line it cannot read.
bool ReadScript(const std::string &path) {
    std::ifstream script(path);
    if (!script) {
        std::fprintf(stderr, "kovrin_web_expected: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(script, line); number++) {
        std::istringstream in(line.substr(0, line.find('#')));
        std::string command, name;
        int frame = 0, frames = 1;
        SDLKey key;
        if (!(in >> command)) continue;
        bool ok = false;
        if (command == "hold" && in >> name >> frame && KeyByName(name, &key)) {
            if (!(in >> frames)) frames = 1;
            ScriptHoldKey(key, frame, frames);
            ok = true;
        } else if (command == "quit" && in >> frame) {
            ScriptQuitAt(frame);
            ok = true;
        } else if (command == "shot" && in >> frame >> name) {
            g_shots[frame] = name;
            ok = true;
        }
        if (!ok) {
            std::fprintf(stderr, "kovrin_web_expected: %s:%d: cannot read \"%s\"\n", path.c_str(), number,
                         line.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kovrin_web_expected SCRIPT OUTDIR\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_outDir = std::filesystem::absolute(argv[2]).string();
    ScriptReset();
    if (!ReadScript(argv[1])) return 2;

    int result = 0;
    {
        TempRunDir dir(true);
        ScriptSetFrameLimit(kFrameLimit);
        ScriptOnFrame(Shoot);
        BootGame();
        if (g_screen == nullptr) return 1;
        RunScenes();
        ShutdownGame();
        for (const char *kept : {"save/config", "replay/0/replay_data_j0.dat"}) {
            const std::string name = std::filesystem::path(kept).filename().string();
            if (FileExists(kept)) WriteFile(g_outDir + "/" + name, ReadFile(kept));
        }
        if (ScriptFrame() >= kFrameLimit) {
            std::fprintf(stderr, "kovrin_web_expected: the game was still running at frame %d\n",
                         kFrameLimit);
            result = 1;
        }
    }
    for (const auto &shot : g_shots) {
        if (!FileExists(g_outDir + "/" + shot.second + ".rgb")) {
            std::fprintf(stderr, "kovrin_web_expected: the game ended before frame %d (%s)\n", shot.first,
                         shot.second.c_str());
            result = 1;
        }
    }
    return result;
}

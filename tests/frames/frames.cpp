// frames.cpp - kovrin_frames: plays a scripted game on the test harness's
// virtual clock, or draws a fixed sequence through the platform layer, and
// records every presented frame. Built once per drawing backend, so that
// the two can be compared frame by frame (frames.cmake), and the browser
// tests take their expected pictures from it (tests/web/).
//
//   kovrin_frames play SCRIPT OUTDIR
//   kovrin_frames draw OUTDIR
//
// OUTDIR/frames.txt gets one line per presented frame: its number, a hash
// of its 320 by 240 palette indices and of its palette, and the scene.
// Each `shot` of the script also writes OUTDIR/NAME.rgb: the frame's
// colours, 3 bytes a pixel, row after row. After a play, OUTDIR also gets
// the files the game kept: config and, after a new record,
// replay_data_j0.dat.
//
// A script has one command a line (# starts a comment). Frames are the
// harness's: input for frame k is what the game samples at the end of
// frame k and acts on in frame k + 1 (support/harness.h).
//
//   hold KEY FROM [FRAMES]   hold a key (z x c up down left right kp8 kp4
//                            kp6 kp2 escape) during FROM .. FROM+FRAMES-1
//   quit FRAME               Escape in that frame
//   shot FRAME NAME          write that frame's colours to NAME.rgb
//   set WORD VALUE           put VALUE into settings word WORD after start-up
//   debug                    a debug.txt that turns the overlay on
//   limit FRAMES             fail past this many frames (default 20000)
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
#include "shell/scene.h"
#include "support/harness.h"

namespace {

struct Recorder {
    FILE *index = nullptr;
    std::string dir;
    std::map<int, std::string> shots;  // frame -> name
    int frames = 0;
};

Recorder g_rec;

uint64_t Hash(uint64_t h, const void *data, size_t n) {
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// One presented frame: the screen's indices and palette.
void Record(int frame) {
    const int w = SCREEN_W, h = SCREEN_H;
    std::vector<uint8_t> pixels(w * h);
    for (int y = 0; y < h; y++) {
        std::memcpy(&pixels[y * w], static_cast<const uint8_t *>(g_screen->pixels) + y * g_screen->pitch, w);
    }
    uint8_t palette[256 * 3];
    const SDL_Color *colors = g_screen->format->palette->colors;
    for (int i = 0; i < 256; i++) {
        palette[3 * i] = colors[i].r;
        palette[3 * i + 1] = colors[i].g;
        palette[3 * i + 2] = colors[i].b;
    }
    uint64_t hash = Hash(14695981039346656037ull, pixels.data(), pixels.size());
    hash = Hash(hash, palette, sizeof palette);
    std::fprintf(g_rec.index, "%d %016llx %d\n", frame, static_cast<unsigned long long>(hash), g_scene);
    g_rec.frames++;

    auto shot = g_rec.shots.find(frame);
    if (shot == g_rec.shots.end()) return;
    std::vector<uint8_t> rgb(w * h * 3);
    for (int i = 0; i < w * h; i++) {
        for (int c = 0; c < 3; c++) rgb[3 * i + c] = palette[3 * pixels[i] + c];
    }
    std::ofstream out(g_rec.dir + "/" + shot->second + ".rgb", std::ios::binary);
    out.write(reinterpret_cast<const char *>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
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

int Play(const std::string &scriptPath) {
    std::ifstream script(scriptPath);
    if (!script) {
        std::fprintf(stderr, "kovrin_frames: cannot read %s\n", scriptPath.c_str());
        return 2;
    }
    ScriptReset();
    std::vector<std::pair<int, int>> settings;
    bool debug = false;
    int limit = 20000;
    std::string line;
    for (int number = 1; std::getline(script, line); number++) {
        std::istringstream in(line.substr(0, line.find('#')));
        std::string command;
        if (!(in >> command)) continue;
        bool ok = true;
        if (command == "hold") {
            std::string name;
            int from = 0, frames = 1;
            SDLKey key;
            ok = static_cast<bool>(in >> name >> from) && KeyByName(name, &key);
            if (ok) {
                if (!(in >> frames)) frames = 1;
                ScriptHoldKey(key, from, frames);
            }
        } else if (command == "quit") {
            int frame = 0;
            ok = static_cast<bool>(in >> frame);
            if (ok) ScriptQuitAt(frame);
        } else if (command == "shot") {
            int frame = 0;
            std::string name;
            ok = static_cast<bool>(in >> frame >> name);
            if (ok) g_rec.shots[frame] = name;
        } else if (command == "set") {
            int word = 0, value = 0;
            ok = static_cast<bool>(in >> word >> value) && word >= 0 && word < GAMEFLAG_MAX;
            if (ok) settings.push_back({word, value});
        } else if (command == "debug") {
            debug = true;
        } else if (command == "limit") {
            ok = static_cast<bool>(in >> limit);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "kovrin_frames: %s:%d: cannot read \"%s\"\n", scriptPath.c_str(), number,
                         line.c_str());
            return 2;
        }
    }

    TempRunDir dir(true);
    if (debug) WriteFile("debug.txt", "DebugDisp=1\n");
    ScriptSetFrameLimit(limit);
    ScriptOnFrame(Record);
    BootGame();
    if (g_screen == nullptr) return 1;
    for (auto [word, value] : settings) gameflag[word] = value;
    RunScenes();
    ShutdownGame();
    // What the game keeps, for comparison with what the browser keeps.
    for (const char *kept : {"save/config", "replay/0/replay_data_j0.dat"}) {
        if (FileExists(kept))
            WriteFile(g_rec.dir + "/" + std::filesystem::path(kept).filename().string(), ReadFile(kept));
    }
    if (ScriptFrame() >= limit) {
        std::fprintf(stderr, "kovrin_frames: the game was still running at frame %d\n", limit);
        return 1;
    }
    return 0;
}

// Draws through the platform layer what the game's own screens do not
// reach: keyed pictures cut by every edge of the screen, pictures with a
// palette of their own, numbers of every length and sign, and the zoom at
// several factors. One presented frame per step.
int Draw() {
    ScriptReset();
    TempRunDir dir(true);
    BootGame();
    if (g_screen == nullptr) return 1;
    LoadBitmap("image/player/ri0.bmp", 1, 1);  // keyed sprite sheet
    LoadBitmap("image/sys/fonts2.bmp", 2, 1);  // digits
    LoadBitmap("image/a_logo.bmp", 3, 0);      // opaque, full screen
    LoadBitmap("image/title/scl.bmp", 4, 1);
    int frame = 0;
    auto present = [&] {
        halt();
        Record(frame++);
    };
    const int edges[][2] = {{-200, -100}, {-37, 60},  {100, -50}, {250, 150},   {300, 220},
                            {-60, 200},   {290, -30}, {319, 239}, {-255, -223}, {150, 100}};
    for (auto [x, y] : edges) {
        ClearSecondary();
        Blt(3, x / 2, y / 2);
        Blt(1, x, y);
        BltRect(1, x + 10, y + 20, 96, 96, 64, 64);
        BltRect(4, y, x, -8, -2, 50, 9);
        present();
    }
    const int numbers[][2] = {{0, 1}, {7, 3}, {1234, 2}, {-5, 2}, {123456789, 9}, {-2147483647 - 1, 10},
                              {42, 0}};
    ClearSecondary();
    for (int i = 0; i < 7; i++) {
        BltNumericImage(numbers[i][0], numbers[i][1], 10, 10 + 12 * i, 2, 0, 0, 10, 8);
        BltNumericImage2(numbers[i][0], numbers[i][1], 150, 10 + 12 * i, 2, 0, 0, 10, 8);
    }
    BltNumericImage(98765, 5, 290, 235, 2, 0, 0, 10, 8);  // cut by two edges
    present();
    // A picture's own palette given to another, and to the screen.
    SetPalette(3, 4);
    Blt(4, 5, 200);
    SetColorKey(1, 0);
    Blt(1, 40, 40);
    SetColorKey(1, 1);
    present();
    for (int zoom : {2, 3, 5, 8, 400}) {
        gameflag[GF_SCREEN_ZOOM] = zoom;
        ClearSecondary();
        Blt(3, 0, 0);
        Blt(1, -20, -10);
        present();
    }
    gameflag[GF_SCREEN_ZOOM] = 0;
    SetGscreenPalette(3);
    ClearSecondary();
    Blt(1, 30, 30);
    present();
    ShutdownGame();
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "play" && argc == 4) || (mode == "draw" && argc == 3))) {
        std::fprintf(stderr, "usage: kovrin_frames play SCRIPT OUTDIR | kovrin_frames draw OUTDIR\n");
        return 2;
    }
    g_rec.dir = std::filesystem::absolute(argv[argc - 1]).string();
    g_rec.index = std::fopen((g_rec.dir + "/frames.txt").c_str(), "w");
    if (g_rec.index == nullptr) {
        std::fprintf(stderr, "kovrin_frames: cannot write into %s\n", g_rec.dir.c_str());
        return 2;
    }
    const int result = mode == "play" ? Play(argv[2]) : Draw();
    std::fclose(g_rec.index);
    if (result == 0 && g_rec.frames == 0) {
        std::fprintf(stderr, "kovrin_frames: no frame was presented\n");
        return 1;
    }
    return result;
}

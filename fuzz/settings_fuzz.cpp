// settings_fuzz.cpp - libFuzzer target: any bytes as "save/config".
//
// Each input is laid down as the settings file of a run tree and loaded the
// way the game loads it at start-up; then a short scripted run goes through
// the logo, the title, the stage select and the title again into the stage,
// with the volume buttons pushed on the way, and quits; the record is saved
// as the exit does. The machine is the test harness's: a virtual clock and
// scripted keys, so a run takes a few milliseconds.
//
// Besides what the sanitizers catch, two rules are checked against a reading
// of the file made here: the loaded record holds the file's whole words over
// the defaults, and the saved file is the record as it stood.
#include <SDL_mixer.h>
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/util_snd.h"
#include "platform/function.h"
#include "shell/init.h"
#include "shell/scene.h"
#include "support/audio_log.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecordBytes = GAMEFLAG_MAX * 4;
int g_defaults[GAMEFLAG_MAX];  // the record a start without a file gets
std::string g_runTree;

[[noreturn]] void Fail(const char *what, int word, long long got, long long want) {
    std::fprintf(stderr, "settings_fuzz: %s: word %d is %lld, expected %lld\n", what, word, got, want);
    std::abort();
}

int WordOf(const uint8_t *bytes, int i) {
    const uint8_t *p = bytes + 4 * i;
    return static_cast<int>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void RemoveRunTree() {
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(g_runTree, ec);
}

// A copy of the run tree in memory-backed storage where there is one: every
// save is flushed to the disk, and a disk would make each run slow.
void MakeRunTree() {
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    std::string tmpl = base + "/kovrin-fuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
        std::perror("settings_fuzz: mkdtemp");
        std::exit(1);
    }
    g_runTree = tmpl;
    fs::copy(KOVRIN_ASSETS_DIR, g_runTree, fs::copy_options::recursive);
    for (const char *dir : {"save", "replay/0"}) {
        fs::create_directories(g_runTree + "/" + dir);
        for (auto &entry : fs::directory_iterator(g_runTree + "/" + dir)) fs::remove_all(entry.path());
    }
    fs::current_path(g_runTree);
    std::atexit(RemoveRunTree);
}

// The scripted run, frame by frame (input held in frame k is acted on in
// frame k + 1): Z leaves the logo; right and Z choose the stage select; X
// goes back; Z starts a new game; two swings in the stage; Escape quits.
// The joystick's volume buttons step the volume down and up.
void ScriptRun() {
    ScriptAttachJoystick();
    ScriptHoldKey(SDLK_z, 0);
    ScriptHoldButton(6, 1);  // volume down
    ScriptHoldKey(SDLK_RIGHT, 2);
    ScriptHoldKey(SDLK_z, 3);
    ScriptHoldKey(SDLK_x, 5);
    ScriptHoldButton(7, 6);  // volume up
    ScriptHoldKey(SDLK_z, 7);
    ScriptHoldKey(SDLK_z, 12);
    ScriptHoldKey(SDLK_z, 14);
    ScriptHoldKey(SDLK_ESCAPE, 17);
}

}  // namespace

// Presenting a frame is the library's work (a full conversion of the screen
// for the window) and costs more than all the rest of a frame; the fuzzer
// leaves it out so that a run stays in the milliseconds. Everything before
// it, the enlargement included, still runs.
extern "C" int __wrap_SDL_Flip(SDL_Surface *) { return 0; }

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    MakeRunTree();
    ScriptReset();
    // Start-up as the program has it, once: screen, platform layer, sounds.
    // sdl12-compat never frees what it makes for the video mode; that one
    // screen is all the leak checker is told to overlook (the palette image
    // loaded alongside is freed by FunctionInit).
    __lsan_disable();
    const int opened = OpenScreen(1);
    __lsan_enable();
    if (opened != 0) {
        std::fprintf(stderr, "settings_fuzz: no screen: %s\n", SDL_GetError());
        std::exit(1);
    }
    FunctionInit();
    main_init();
    for (int i = 0; i < GAMEFLAG_MAX; i++) g_defaults[i] = gameflag[i];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *file = std::fopen("save/config", "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    ScriptReset();
    AudioLogClear();
    KeyInit();
    main_init_config();
    Set_Volume(gameflag[GF_VOLUME]);

    const int whole = static_cast<int>(std::min<size_t>(size, kRecordBytes) / 4);
    for (int i = 0; i < GAMEFLAG_MAX; i++) {
        int want = i < whole ? WordOf(data, i) : g_defaults[i];
        if (i == GF_RESERVED_121) want = 50;
        if (i == GF_ENDING_OPEN) want = 1;
        if (gameflag[i] != want) Fail("loaded record", i, gameflag[i], want);
    }

    ScriptRun();
    g_scene = SCENE_LOGO;
    scenemanager();
    soundStopBgm(0);
    soundStopSeAll();

    if (SaveGameFlag("save/config") != 0) std::abort();
    uint8_t saved[kRecordBytes + 1];
    file = std::fopen("save/config", "rb");
    if (file == nullptr) std::abort();
    const size_t n = std::fread(saved, 1, sizeof saved, file);
    std::fclose(file);
    if (n != kRecordBytes) Fail("saved file length", -1, static_cast<long long>(n), kRecordBytes);
    for (int i = 0; i < GAMEFLAG_MAX; i++) {
        if (WordOf(saved, i) != gameflag[i]) Fail("saved record", i, WordOf(saved, i), gameflag[i]);
    }
    return 0;
}

// sys_fake.cpp - the test build's machine (harness.h): a virtual clock and
// scripted input in place of SDL's, counted flushes and exec, and writes
// that fail or kill the process on demand.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/function.h"
#include "platform/sys.h"
#include "platform/variant.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// One stretch of scripted input, live in the half-open frame range [from, to): a key held from
// frame 5 for 2 frames is stored as 5 and 7 and is down in frames 5 and 6. Keys and buttons store
// 0 in value, since being active is all they need.
struct Span {
    int code;  // SDLK_ code, button, axis or hat number
    int from, to;
    Sint16 value;
};

Uint32 g_now = 0;
Uint32 g_frameCost = 0;
std::vector<Uint32> g_delays;
int g_frame = 0;
int g_frameLimit = 200000;
std::vector<Span> g_keys, g_buttons, g_axes, g_hats;
// Events wait here with their frame number until SysPollEvent finds them due and moves them to
// g_pending.
std::vector<std::pair<int, SDL_Event>> g_scriptedEvents;
std::deque<SDL_Event> g_pending;
bool g_joystick = false;
std::function<void(int)> g_observer;
Uint8 g_keyState[SDLK_LAST];
int g_syncs = 0;
int g_execs = 0;
long g_failAfter = -1;
long g_killAfter = -1;
bool g_failFlush = false;
std::vector<std::string> g_fileSteps;
char g_fakeJoystick;  // its address stands for the open joystick

// g_frame moves on only in SysPollEvent, so between two polls each input reads the same however
// often it is sampled.
bool Active(const Span &s) { return g_frame >= s.from && g_frame < s.to; }

}  // namespace

// g_keyState needs no clearing here, as SysGetKeyState rebuilds it on each call. The two video
// faults are kept in another file and so are reset through their setters.
void ScriptReset() {
    g_now = 0;
    g_frameCost = 0;
    g_delays.clear();
    g_frame = 0;
    g_frameLimit = 200000;
    g_keys.clear();
    g_buttons.clear();
    g_axes.clear();
    g_hats.clear();
    g_scriptedEvents.clear();
    g_pending.clear();
    g_joystick = false;
    g_observer = nullptr;
    g_syncs = 0;
    g_execs = 0;
    ScriptFailVideoMode(false);
    ScriptDirtyFreshScreen(false);
    g_failAfter = -1;
    g_killAfter = -1;
    g_failFlush = false;
    g_fileSteps.clear();
}

void ScriptSetFrameCost(Uint32 ms) { g_frameCost = ms; }
Uint32 ScriptNow() { return g_now; }
const std::vector<Uint32> &ScriptDelays() { return g_delays; }
int ScriptFrame() { return g_frame; }

void ScriptHoldKey(SDLKey sdlk, int from, int frames) { g_keys.push_back({sdlk, from, from + frames, 0}); }
void ScriptAttachJoystick() { g_joystick = true; }
void ScriptHoldButton(int button, int from, int frames) {
    g_buttons.push_back({button, from, from + frames, 0});
}
void ScriptSetHat(int hat, Uint8 value, int from, int frames) {
    g_hats.push_back({hat, from, from + frames, value});
}
void ScriptSetAxis(int axis, Sint16 value, int from, int frames) {
    g_axes.push_back({axis, from, from + frames, value});
}
void ScriptQueueEvent(const SDL_Event &ev, int frame) { g_scriptedEvents.push_back({frame, ev}); }

// On the handheld this also attaches the joystick, which has an effect only if the game opens it
// afterwards; call it before BootGame there.
void ScriptQuitAt(int frame) {
    if (kHandheld) {
        ScriptAttachJoystick();
        for (int b : {8, 10, 11}) ScriptHoldButton(b, frame);
    } else {
        ScriptHoldKey(SDLK_ESCAPE, frame);
    }
}

void ScriptOnFrame(std::function<void(int frame)> observer) { g_observer = std::move(observer); }
void ScriptSetFrameLimit(int frames) { g_frameLimit = frames; }
int ScriptSyncCount() { return g_syncs; }
void ScriptFailWritesAfter(long bytes) { g_failAfter = bytes; }
void ScriptKillAfterWrite(long bytes) { g_killAfter = bytes; }
void ScriptFailFlush(bool fail) { g_failFlush = fail; }
const std::vector<std::string> &ScriptFileSteps() { return g_fileSteps; }
int ScriptExecMenuCount() { return g_execs; }

// --- the seam

// The tests look at the screen in memory, on SDL's dummy video.
int SysVideoShown() { return 1; }

Uint32 SysGetTicks() { return g_now; }

// Nothing really sleeps: the virtual clock jumps ahead by ms, so timing in a test is exact and
// repeatable.
void SysDelay(Uint32 ms) {
    g_delays.push_back(ms);
    g_now += ms;
}

// Marks the end of a frame, so it must be called once per frame. The observer runs first, while
// g_frame is still the index of the frame just presented; then the frame's cost is added, so that
// a clock read after this call includes it.
int SysPollEvent(SDL_Event *ev) {
    if (g_observer) g_observer(g_frame);
    g_now += g_frameCost;
    // The test is <= rather than ==, so an event scripted for a frame already past is still
    // delivered at the next poll.
    for (auto it = g_scriptedEvents.begin(); it != g_scriptedEvents.end();) {
        if (it->first <= g_frame) {
            g_pending.push_back(it->second);
            it = g_scriptedEvents.erase(it);
        } else {
            ++it;
        }
    }
    g_frame++;
    // Equality reports the failure once, not in each later frame. With a limit of 100 the quit
    // input is held in frames 100 to 103. A limit of 0 never matches, because g_frame is at least
    // 1 here.
    if (g_frame == g_frameLimit) {
        ADD_FAILURE() << "the game ran past the frame limit of the test";
        ScriptQuitAt(g_frame);
        for (int f = g_frame; f < g_frame + 4; f++) ScriptQuitAt(f);
    }
    // Every waiting event is taken, the quit request first, as the
    // programs' seam does.
    if (g_pending.empty()) return 0;
    *ev = g_pending.front();
    // One event is handed over and the rest are dropped: motion, quit, motion gives the quit,
    // while without a quit the oldest event is returned.
    for (const SDL_Event &e : g_pending) {
        if (e.type == SDL_QUIT) *ev = e;
    }
    g_pending.clear();
    return 1;
}

// The caller gets the same static array each time, so a later call overwrites what an earlier one
// showed.
Uint8 *SysGetKeyState() {
    memset(g_keyState, 0, sizeof g_keyState);
    for (const Span &s : g_keys) {
        if (Active(s)) g_keyState[s.code] = 1;
    }
    return g_keyState;
}

int SysJoystickInit() { return 0; }

// The pointer is only a non-null token. The joystick functions below ignore it, and it must not
// reach a real SDL call.
SDL_Joystick *SysJoystickOpen() {
    return g_joystick ? reinterpret_cast<SDL_Joystick *>(&g_fakeJoystick) : nullptr;
}

void SysJoystickClose(SDL_Joystick *) {}

// Where spans for one axis overlap, the one scripted last wins; with none active the axis rests at
// 0.
Sint16 SysJoystickAxis(SDL_Joystick *, int axis) {
    Sint16 v = 0;
    for (const Span &s : g_axes) {
        if (s.code == axis && Active(s)) v = s.value;
    }
    return v;
}

// Overlapping spans replace each other rather than combine their bits, so a diagonal has to be
// scripted as one value.
Uint8 SysJoystickHat(SDL_Joystick *, int hat) {
    Uint8 v = SDL_HAT_CENTERED;
    for (const Span &s : g_hats) {
        if (s.code == hat && Active(s)) v = static_cast<Uint8>(s.value);
    }
    return v;
}

Uint8 SysJoystickButton(SDL_Joystick *, int button) {
    for (const Span &s : g_buttons) {
        if (s.code == button && Active(s)) return 1;
    }
    return 0;
}

// Both faults are byte budgets counted down across calls, with -1 for off. With 10 bytes left to
// fail, two writes of 8 return 8 and then 2, and later ones return 0. A budget cannot drop below 0
// and switch itself off, since no more than what is left is written.
size_t SysWrite(const void *data, size_t size, FILE *file) {
    size_t allowed = size;
    if (g_failAfter >= 0) allowed = std::min(allowed, static_cast<size_t>(g_failAfter));
    if (g_killAfter >= 0) allowed = std::min(allowed, static_cast<size_t>(g_killAfter));
    size_t written = fwrite(data, 1, allowed, file);
    if (g_failAfter >= 0) g_failAfter -= static_cast<long>(written);
    if (g_killAfter >= 0) {
        g_killAfter -= static_cast<long>(written);
        // A write that ends exactly on the budget survives; the next non-empty one dies. SIGKILL
        // discards stdio's buffer, so without the fflush the bytes already allowed might not be in
        // the file.
        if (g_killAfter == 0 && written < size) {
            fflush(file);
            kill(getpid(), SIGKILL);
        }
    }
    g_fileSteps.push_back("write " + std::to_string(written));
    return written;
}

// The step is noted before the fault is tested, so a failed flush appears in the list too.
int SysFlushFile(FILE *file) {
    g_fileSteps.push_back("flush");
    if (g_failFlush) return -1;
    return fflush(file) == 0 && fsync(fileno(file)) == 0 ? 0 : -1;
}

// Noted whether or not the rename succeeds.
int SysReplaceFile(const char *from, const char *to) {
    g_fileSteps.push_back(std::string("replace ") + from + " " + to);
    return std::rename(from, to) == 0 ? 0 : -1;
}

void SysSync() { g_syncs++; }

// Returns to the caller, so the test process lives on and can check the count.
void SysExecMenu() { g_execs++; }

// --- screen

static SDL_Color ColorAt(SDL_Surface *s, int x, int y) {
    // Rows are pitch bytes apart, which may be more than the width. Assumes one byte per pixel and
    // a point inside the surface.
    Uint8 index = static_cast<Uint8 *>(s->pixels)[y * s->pitch + x];
    return s->format->palette->colors[index];
}

// Returns -1 outside the screen or without one, which no palette index (0 to 255) can equal.
int ScreenPixel(int x, int y) {
    if (g_screen == nullptr || x < 0 || y < 0 || x >= g_screen->w || y >= g_screen->h) return -1;
    return static_cast<Uint8 *>(g_screen->pixels)[y * g_screen->pitch + x];
}

// Compares colours, not indices, because the two palettes may order the same colours differently.
// Both rectangles must lie inside their surfaces, as nothing is clipped here.
bool ScreenMatches(int x, int y, SDL_Surface *src, int sx, int sy, int w, int h) {
    if (g_screen == nullptr || src == nullptr) return false;
    const bool keyed = (src->flags & SDL_SRCCOLORKEY) != 0;
    for (int j = 0; j < h; j++) {
        for (int i = 0; i < w; i++) {
            Uint8 index = static_cast<Uint8 *>(src->pixels)[(sy + j) * src->pitch + sx + i];
            if (keyed && index == src->format->colorkey) continue;
            SDL_Color a = ColorAt(src, sx + i, sy + j);
            SDL_Color b = ColorAt(g_screen, x + i, y + j);
            if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
        }
    }
    return true;
}

// --- files

std::string ReadFile(const std::string &path) {
    // A file that cannot be opened reads as an empty string, just like an empty file; use
    // FileExists to tell them apart.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces earlier contents and bypasses SysWrite, so it neither uses up the fault budgets nor
// adds to the file steps.
void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

bool FileExists(const std::string &path) { return fs::exists(path); }

// The bytes FE FF FF FF give -2. Needs at least 4 * i + 4 bytes. The casts to unsigned keep the
// shift by 24 from overflowing a signed int.
int FileWord(const std::string &bytes, int i) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.data()) + 4 * i;
    return static_cast<int>(static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8 |
                            static_cast<unsigned>(p[2]) << 16 | static_cast<unsigned>(p[3]) << 24);
}

TempRunDir::TempRunDir(bool withAssets) {
    char tmpl[] = "/tmp/kovrin-test-XXXXXX";
    path_ = mkdtemp(tmpl);
    oldCwd_ = fs::current_path().string();
    if (withAssets) {
        // Entry by entry: MinGW-w64's C++ library cannot copy a folder into
        // one that exists.
        for (const auto &entry : fs::directory_iterator(KOVRIN_ASSETS_DIR))
            fs::copy(entry.path(), fs::path(path_) / entry.path().filename(), fs::copy_options::recursive);
        // The copy starts with empty save folders, as a fresh clone has them.
        for (const char *dir : {"save", "replay/0"}) {
            fs::create_directories(path_ + "/" + dir);
            for (auto &entry : fs::directory_iterator(path_ + "/" + dir)) {
                if (entry.path().filename() != ".keep") fs::remove_all(entry.path());
            }
        }
    }
    // The working directory belongs to the whole process, so objects that overlap must be
    // destroyed in reverse order of creation.
    fs::current_path(path_);
}

// Steps out of the directory before deleting it, so the process is not left in one that no longer
// exists.
TempRunDir::~TempRunDir() {
    fs::current_path(oldCwd_);
    fs::remove_all(path_);
}

// recorder.cpp - the frame recorder: plays one scripted game on the variant
// of the game library it is linked with and writes every presented frame
// (palette and pixels) to standard output. tests/frames/frame_compare runs
// two recorders and compares their frames.
//
//   recorder SCRIPT > frames        SCRIPT: tour, zoom2, zoomhuge or edges
//
// With KOVRIN_FRAMES_FILES set to a folder, the files the game saved are
// copied there at the end (scripts/test-windows compares them).
//
// Each game runs in a fresh copy of the run tree in a temporary folder,
// headless (SDL's dummy drivers) on a virtual clock. Exit status 0 when the
// script ran as planned.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame_stream.h"
#include "platform/function.h"
#include "recorder.h"
#include "shell/init.h"
#include "shell/scene.h"
#include "stage/act_internal.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Where the planners are in the game. At the end of a frame g_scene names the
// scene of the next frame (the stage names the title one frame early, while
// its last black frame is drawn; the planners below never act on that
// frame).

int g_lastScene = -1;
int g_sceneStart = 0;  // number of the first frame of the current scene
int g_visit = 0;       // visits of the current scene so far, 1 for the first
int g_visits[8];

void EnterScene(int firstFrame) {
    g_lastScene = g_scene;
    g_sceneStart = firstFrame;
    g_visit = (g_scene >= 0 && g_scene < 8) ? ++g_visits[g_scene] : 0;
}

// Index within its scene of the frame after `frame`.
int NextInScene(int frame) {
    if (g_scene != g_lastScene) EnterScene(frame + 1);
    return frame + 1 - g_sceneStart;
}

// ---------------------------------------------------------------------------
// The play: a push some frames after every cue, as the timing rule of the
// stage schedules the cues. Play frame p (1 to 3600) is stage frame p + 1,
// after the two start frames; a push held in stage frame n acts in the next.

constexpr int kPlayFrames = 3600;
constexpr int kCueWait = 121;  // frames from a push or cue to the next cue

// Delays after the cue, in frames, in turn: perfect hits, the first frames of
// the falling score, the last frame that scores, and too late.
constexpr int kDelays[] = {0, 5, 9, 10, 11, 25, 40, 58, 59, 60, 75};

int Points(int delay) {
    const int window = 60 - delay;
    if (window > 50) return 1000;
    return window > 0 ? window * 10 : 0;
}

struct PlayPlan {
    std::vector<int> pushes;  // play frames in which a push acts
    int score = 0;
};

// With `twice`, every third hit is followed by a second push that scores
// nothing but swings again and delays the next cue.
PlayPlan PlanPlay(bool twice, int lastFrame) {
    PlayPlan plan;
    int cue = kCueWait;
    for (int k = 0;; k++) {
        const int delay = kDelays[k % (sizeof kDelays / sizeof kDelays[0])];
        int push = cue + delay;
        if (push > lastFrame) break;
        plan.pushes.push_back(push);
        plan.score += Points(delay);
        if (twice && k % 3 == 2 && push + 4 <= lastFrame) {
            push += 4;
            plan.pushes.push_back(push);
        }
        cue = push + kCueWait;
    }
    return plan;
}

PlayPlan g_play;

// Input of stage frame n: the pushes of the play, and the results left with
// OK once too early and once when it is taken.
void PlanStage(int n, int lastPlayFrame) {
    for (int p : g_play.pushes) {
        if (p <= lastPlayFrame && n == p) HoldNext(CTL_MAIN);
    }
    const int resultsFrame = n - (kPlayFrames + 1);  // results frame r is stage frame 3601 + r
    if (resultsFrame == 29 || resultsFrame == 74) HoldNext(CTL_CONFIRM);
}

// ---------------------------------------------------------------------------
// Scripts

// The logo in full; the title's entries walked both ways round; the stage
// select and back; a whole play with hits, misses and second pushes; the
// results; the title's quit entry.
void TourPlanner(int frame) {
    const int n = NextInScene(frame);
    switch (g_lastScene) {
        case SCENE_TITLE:
            if (g_visit == 1) {
                if (n == 2 || n == 4 || n == 6) HoldNext(CTL_RIGHT);
                if (n == 8 || n == 10) HoldNext(CTL_LEFT);
                if (n == 12) HoldNext(CTL_CONFIRM);  // stage select
            } else if (g_visit == 2) {
                if (n == 3) HoldNext(CTL_CONFIRM);  // new game
            } else {
                if (n == 3) HoldNext(CTL_LEFT);
                if (n == 5) HoldNext(CTL_CONFIRM);  // quit
            }
            break;
        case SCENE_STAGESELECT:
            if (n == 20) HoldNext(CTL_CANCEL);
            break;
        case SCENE_STAGE:
            PlanStage(n, kPlayFrames);
            break;
        default:
            break;
    }
}

// The logo left early, a new game, part of a play, then the quit request.
constexpr int kShortPlayFrames = 420;
void ShortPlanner(int frame) {
    const int n = NextInScene(frame);
    switch (g_lastScene) {
        case SCENE_LOGO:
            if (n == 30) HoldNext(CTL_MAIN);
            break;
        case SCENE_TITLE:
            if (n == 3) HoldNext(CTL_CONFIRM);
            break;
        case SCENE_STAGE:
            PlanStage(n, kShortPlayFrames);
            if (n == kShortPlayFrames + 30) HoldNext(CTL_QUIT);
            break;
        default:
            break;
    }
}

int RunGame(Planner planner, int zoom, bool fullPlay) {
    g_play = PlanPlay(true, fullPlay ? kPlayFrames : kShortPlayFrames);
    if (OpenScreen(1) != 0) return 1;
    FunctionInit();
    main_init();
    // As a settings file asking for the enlarged display would.
    gameflag[GF_SCREEN_ZOOM] = zoom;
    EnterScene(0);
    SetPlanner(planner);
    scenemanager();
    ExitProgram();
    if (player[P_SCORE] != g_play.score) {
        fprintf(stderr, "recorder: the play scored %d where the script planned %d\n", player[P_SCORE],
                g_play.score);
        return 1;
    }
    return 0;
}

// Keyed pictures drawn by the platform layer itself: every cell shape at
// and beyond the four screen edges and corners, source rectangles reaching
// outside their picture, the key turned off and on again, pictures replaced
// in their slot, a picture whose palette is not the screen's, and the
// screen's palette changed under the slots.
enum EdgeSlot {
    E_SHEET = 1,
    E_BACK = 2,
    E_CLEAR = 3,
    E_PLAIN = 4,
    E_REVERSED = 6,
    E_PALETTE = 7,
    E_FONT = 18
};

void Present() {
    halt();
    RecordFrame();
}

// A copy of ri0.bmp with its palette turned back to front.
bool WriteReversedSheet(const char *path) {
    SDL_Surface *s = SDL_LoadBMP("image/player/ri0.bmp");
    if (s == nullptr || s->format->palette == nullptr) return false;
    SDL_Color colors[256];
    const int n = s->format->palette->ncolors;
    for (int i = 0; i < n; i++) colors[i] = s->format->palette->colors[n - 1 - i];
    SDL_SetPalette(s, SDL_LOGPAL, colors, 0, n);
    const bool ok = SDL_SaveBMP(s, path) == 0;
    SDL_FreeSurface(s);
    return ok;
}

void DrawCells(int dx, int dy) {
    BltRect(E_SHEET, dx, dy, 128, 0, 64, 96);         // character
    BltRect(E_SHEET, dx + 7, dy + 3, 0, 32, 32, 32);  // log
    BltRect(E_SHEET, dx, dy, 0, 160, 96, 32);         // score label
    BltNumericImage(9876543, 7, dx - 3, dy + 40, E_FONT, 0, 0, 10, 8);
    BltRect(E_REVERSED, dx + 20, dy + 50, 160, 96, 64, 64);
}

int RunEdges() {
    if (OpenScreen(1) != 0) return 1;
    FunctionInit();
    if (!WriteReversedSheet("image/reversed.bmp")) return 1;
    LoadBitmap("image/player/ri0.bmp", E_SHEET, 1);
    LoadBitmap("image/bak/bak.bmp", E_BACK, 1);
    LoadBitmap("image/player/clear.bmp", E_CLEAR, 1);
    LoadBitmap("image/sys/fonts2.bmp", E_FONT, 1);
    LoadBitmap("image/reversed.bmp", E_REVERSED, 1);

    // Positions from wholly off the screen to wholly on it, at both ends.
    const int xs[] = {-400, -96, -64, -33, -1, 0, 1, 130, 224, 256, 257, 288, 319, 320, 700};
    const int ys[] = {-300, -96, -95, -8, 0, 3, 144, 160, 232, 239, 240};
    for (int y : ys) {
        for (int x : xs) {
            ClearSecondary();
            Blt(E_BACK, x / 2, y / 2);
            DrawCells(x, y);
            Present();
        }
    }
    // Whole keyed pictures, shifted off each side.
    for (int shift : {-319, -160, -1, 1, 160, 319}) {
        ClearSecondary();
        Blt(E_CLEAR, shift, 0);
        Blt(E_SHEET, 0, shift);
        Present();
    }
    // Source rectangles reaching out of the picture, empty and wrapped sizes.
    const int rects[][4] = {{-10, -10, 40, 40}, {240, 200, 40, 40}, {250, 0, 100, 8},    {0, 220, 8, 100},
                            {256, 0, 10, 10},   {0, 224, 10, 10},   {5, 5, 0, 20},       {5, 5, 20, 0},
                            {5, 5, -1, 20},     {5, 5, 20, -1},     {-300, -300, 10, 10}};
    const int at[][2] = {{100, 100}, {160, 100}, {220, -10}, {-20, 100}, {300, 230}};
    for (const auto &r : rects) {
        ClearSecondary();
        for (const auto &p : at) BltRect(E_SHEET, p[0], p[1], r[0], r[1], r[2], r[3]);
        Present();
    }
    // The key off and on again; a picture loaded without a key, keyed later.
    LoadBitmap("image/player/ri0.bmp", E_PLAIN, 0);
    for (int step = 0; step < 4; step++) {
        if (step == 1) SetColorKey(E_SHEET, 0);
        if (step == 2) SetColorKey(E_SHEET, 1);
        if (step == 3) SetColorKey(E_PLAIN, 1);
        ClearSecondary();
        Blt(E_BACK, 0, 0);
        Blt(E_SHEET, -20, -10);
        Blt(E_PLAIN, 100, 60);
        Present();
    }
    // Pictures replaced in their slot: a keyed sheet by a picture without
    // key pixels, by nothing, and back.
    for (const char *path : {"image/bak/bak.bmp", "image/no-such.bmp", "image/player/ri0.bmp"}) {
        LoadBitmap(path, E_SHEET, 1);
        ClearSecondary();
        Blt(E_CLEAR, 0, 0);
        DrawCells(40, 30);
        Blt(E_SHEET, 200, 100);
        Present();
    }
    // Palettes: a slot given another palette, then the screen given the
    // reversed one and back.
    LoadBitmap("image/reversed.bmp", E_PALETTE, 0);
    LoadBitmap("image/color.bmp", 8, 0);
    for (int step = 0; step < 4; step++) {
        if (step == 1) SetPalette(E_PALETTE, E_FONT);
        if (step == 2) SetGscreenPalette(E_PALETTE);
        if (step == 3) SetGscreenPalette(8);
        ClearSecondary();
        Blt(E_BACK, 0, 0);
        DrawCells(60, 40);
        Blt(E_CLEAR, 0, 120);
        Present();
    }
    ReleaseAllBitmaps();
    SDL_Quit();
    g_screen = nullptr;
    return 0;
}

// ---------------------------------------------------------------------------

struct RunDir {
    std::string path;
    fs::path old;
    bool Make() {
        const char *tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/kovrin-frames-XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) return false;
        path = buf.data();
        old = fs::current_path();
        std::error_code ec;
        // Entry by entry: MinGW-w64's C++ library cannot copy a folder into
        // one that exists.
        for (const auto &entry : fs::directory_iterator(KOVRIN_ASSETS_DIR, ec)) {
            fs::copy(entry.path(), fs::path(path) / entry.path().filename(), fs::copy_options::recursive, ec);
            if (ec) return false;
        }
        if (ec) return false;
        for (const char *dir : {"save", "replay/0"}) {
            fs::create_directories(path + "/" + dir);
            for (auto &entry : fs::directory_iterator(path + "/" + dir)) {
                if (entry.path().filename() != ".keep") fs::remove_all(entry.path());
            }
        }
        fs::current_path(path);
        return true;
    }
    ~RunDir() {
        if (path.empty()) return;
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

int main(int argc, char **argv) {
    const std::string script = argc > 1 ? argv[1] : "";
    if (script != "tour" && script != "zoom2" && script != "zoomhuge" && script != "edges") {
        fprintf(stderr, "usage: %s tour|zoom2|zoomhuge|edges > frames\n", argv[0]);
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The frames own standard output; anything else printed goes to the
    // error stream.
    FILE *stream = fdopen(dup(1), "wb");
    if (stream == nullptr || dup2(2, 1) < 0) return 2;
    RecordTo(stream);

    RunDir dir;
    if (!dir.Make()) {
        fprintf(stderr, "recorder: cannot make a run tree\n");
        return 2;
    }
    // A little beyond the frames each script takes (tour 3907, the short
    // plays 488); the edges draw without the game's frame loop.
    SetFrameLimit(script == "tour" ? 4000 : 520);
    int status;
    if (script == "edges") {
        status = RunEdges();
    } else if (script == "tour") {
        status = RunGame(TourPlanner, 0, true);
    } else {
        if (script == "zoom2") {
            // The debug overlay too: more digits over the enlarged corner.
            FILE *f = fopen("debug.txt", "w");
            if (f != nullptr) {
                fputs("DebugDisp=1\n", f);
                fclose(f);
            }
        }
        status = RunGame(ShortPlanner, script == "zoom2" ? 2 : 2147483647, false);
    }
    if (!RecordingOk()) status = 1;
    // KOVRIN_FRAMES_FILES=<folder>: the files the game wrote (save/ and
    // replay/) are copied into that folder, which must not hold them yet,
    // so that two builds' files can be compared too.
    const char *keep = getenv("KOVRIN_FRAMES_FILES");
    if (keep != nullptr && *keep != '\0') {
        std::error_code ec;
        fs::create_directories(keep, ec);
        for (const char *folder : {"save", "replay"}) {
            if (!ec) fs::copy(folder, fs::path(keep) / folder, fs::copy_options::recursive, ec);
        }
        if (ec) {
            fprintf(stderr, "recorder: cannot copy the saved files to %s\n", keep);
            status = 2;
        }
    }
    frames::WriteEnd(stream, FramesRecorded(), status);
    fclose(stream);
    return status;
}

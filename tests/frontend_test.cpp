// frontend_test.cpp - the logo, the title menu and the stage-select screen,
// run frame by frame on the fake machine with scripted input.
//
// Every test runs in a copy of the run tree. Where the title's underline is
// looked for, its two pictures are replaced by plain ones in the palette of
// the screen, so that the underline can be found by its colour.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/logo.h"
#include "frontend/stageselect.h"
#include "frontend/title.h"
#include "platform/function.h"
#include "platform/variant.h"
#include "shell/init.h"
#include "shell/scene.h"
#include "support/audio_log.h"
#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// Slots the scenes fill.
constexpr int kLogoSlot = 2;
constexpr int kStageSelectSlot = 2;
constexpr int kTitleSlot = 5;
constexpr int kUnderlineSlot = 3;

// Where the title draws its 32 by 4 underline, entry by entry.
constexpr int kUnderlineX[3] = {66, 145, 224};
constexpr int kUnderlineY = 188;
constexpr int kUnderlineW = 32;
constexpr int kUnderlineH = 4;

// Logical key codes of the directions.
constexpr int kUp = 0, kLeft = 2, kDown = 4, kRight = 6;

// ---------------------------------------------------------------------------
// Input: one physical control of this program, pushed for one frame.

struct Control {
    const char *name;
    int sdlk;    // keyboard key, or -1
    int button;  // joystick button, or -1
    int code;    // the logical key code it gives on this program
};

void Push(const Control &c, int frame) {
    if (c.sdlk >= 0) ScriptHoldKey(static_cast<SDLKey>(c.sdlk), frame);
    if (c.button >= 0) ScriptHoldButton(c.button, frame);
}

// A control of this program that gives logical key code `code`.
Control ControlFor(int code) {
    if (kHandheld) return {"button", -1, code, code};  // the stick's up, left, down, right are 0, 2, 4, 6
    switch (code) {
        case kUp:
            return {"up", SDLK_UP, -1, code};
        case kLeft:
            return {"left", SDLK_LEFT, -1, code};
        case kDown:
            return {"down", SDLK_DOWN, -1, code};
        case kRight:
            return {"right", SDLK_RIGHT, -1, code};
        case 12:
            return {"Z", SDLK_z, -1, code};
        case 15:
            return {"X", SDLK_x, -1, code};
        case 14:
            return {"C", SDLK_c, -1, code};
        default:
            break;
    }
    // The desktop joystick's buttons 0 to 9 in the codes they stand for.
    static constexpr int kButtonCode[10] = {12, 15, 14, 13, 11, 10, 17, 16, 9, 8};
    for (int b = 0; b < 10; b++) {
        if (kButtonCode[b] == code) return {"joystick button", -1, b, code};
    }
    ADD_FAILURE() << "no control gives code " << code;
    return {"none", -1, -1, -1};
}

void PushCode(int code, int frame) { Push(ControlFor(code), frame); }

// Controls that are neither a direction of the title's cursor nor confirm:
// pushing them in the title changes nothing.
std::vector<Control> InertControls() {
    if (kHandheld) {
        return {{"stick up", -1, 0, 0},     {"stick down", -1, 4, 4}, {"A", -1, 12, 12},   {"X", -1, 14, 14},
                {"Y (cancel)", -1, 15, 15}, {"START", -1, 8, 8},      {"SELECT", -1, 9, 9}};
    }
    return {{"up", SDLK_UP, -1, 0},
            {"down", SDLK_DOWN, -1, 4},
            {"X (cancel)", SDLK_x, -1, 15},
            {"C", SDLK_c, -1, 14},
            {"keypad 8", SDLK_KP8, -1, 0},
            {"joystick button 3", -1, 3, 13},
            {"joystick button 1 (cancel)", -1, 1, 15}};
}

// The controls that confirm in menus: Z or the joystick's first button on
// the desktop, B alone on the handheld.
std::vector<Control> ConfirmControls() {
    if (kHandheld) return {{"B", -1, 13, 13}};
    return {{"Z", SDLK_z, -1, 12}, {"joystick button 0", -1, 0, 12}};
}

Control Confirm() { return ConfirmControls()[0]; }
Control Cancel() { return ControlFor(kCancelKeyCode); }

// ---------------------------------------------------------------------------
// Files of the run tree.

void PutBytes(std::vector<uint8_t> &b, uint32_t v, int n) {
    for (int i = 0; i < n; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    fs::create_directories(fs::path(path).parent_path());
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// An uncompressed 8-bit BMP of w by h with the given 256 colours.
template <typename F>
void WriteBmp(const std::string &path, int w, int h, const SDL_Color *colors, F pixel) {
    const int stride = (w + 3) & ~3;
    const uint32_t offset = 14 + 40 + 256 * 4;
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    PutBytes(b, offset + static_cast<uint32_t>(stride * h), 4);
    PutBytes(b, 0, 4);
    PutBytes(b, offset, 4);
    PutBytes(b, 40, 4);
    PutBytes(b, static_cast<uint32_t>(w), 4);
    PutBytes(b, static_cast<uint32_t>(h), 4);  // rows bottom-up
    PutBytes(b, 1, 2);
    PutBytes(b, 8, 2);
    PutBytes(b, 0, 4);
    PutBytes(b, static_cast<uint32_t>(stride * h), 4);
    PutBytes(b, 2835, 4);
    PutBytes(b, 2835, 4);
    PutBytes(b, 256, 4);
    PutBytes(b, 0, 4);
    for (int i = 0; i < 256; i++) {
        b.push_back(colors[i].b);
        b.push_back(colors[i].g);
        b.push_back(colors[i].r);
        b.push_back(0);
    }
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < stride; x++) b.push_back(x < w ? static_cast<uint8_t>(pixel(x, y)) : 0);
    }
    WriteBytes(path, b);
}

int CountCalls(AudioCall::Kind kind) {
    int n = 0;
    for (const AudioCall &c : AudioLog()) n += c.kind == kind ? 1 : 0;
    return n;
}

// The files in "save" (its placeholder aside).
std::vector<std::string> SavedFiles() {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator("save")) {
        if (entry.path().filename() != ".keep") names.push_back(entry.path().filename().string());
    }
    return names;
}

std::string ResumeFileImage(const std::vector<std::pair<int, int>> &words) {
    std::string bytes(4096, '\0');
    for (auto [i, v] : words) {
        for (int k = 0; k < 4; k++) bytes[4 * i + k] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
    }
    return bytes;
}

// ---------------------------------------------------------------------------

class Frontend : public ::testing::Test {
   protected:
    Frontend() : dir_(true) {}

    void SetUp() override {
        ScriptReset();
        ScriptAttachJoystick();
        ScriptSetFrameLimit(2000);
        AudioLogFailOpen(false);
    }

    void TearDown() override {
        ScriptOnFrame(nullptr);
        if (g_screen != nullptr) ShutdownGame();
    }

    // Runs one scene from its start to its end and gives the number of
    // frames it ran. The cases of a table run one after another in one
    // game, each from the frame at which the previous one ended.
    int Run(int scene, void (*scene_main)()) {
        const int start = ScriptFrame();
        g_scene = scene;
        scene_main();
        return ScriptFrame() - start;
    }

    // Empties "save" between the cases of a table.
    void ClearSaves() {
        for (const std::string &name : SavedFiles()) fs::remove("save/" + name);
    }

    // Starts the game up to its first scene and picks the test's colours
    // from the screen's palette.
    void Boot() {
        BootGame();
        ASSERT_NE(g_screen, nullptr);
        AudioLogClear();
        PickColors();
    }

    // Three palette entries of distinct colours, none black (the cleared
    // screen) and none the colour of entry 0 (transparent in pictures).
    void PickColors() {
        const SDL_Color *pal = g_screen->format->palette->colors;
        palette_ = pal;
        auto same = [](SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
        const SDL_Color black = {0, 0, 0, 0};
        int found = 0;
        for (int i = 1; i < 256 && found < 3; i++) {
            bool fresh = !same(pal[i], black) && !same(pal[i], pal[0]);
            for (int k = 0; k < found; k++) fresh = fresh && !same(pal[i], pal[color_[k]]);
            if (fresh) color_[found++] = i;
        }
        ASSERT_EQ(found, 3) << "the palette has too few colours";
    }

    // The title: a plain picture, and an underline picture whose top-left
    // 32 by 4 pixels differ from the rest of it.
    void WriteTitlePictures() {
        const int back = color_[0], line = color_[1], other = color_[2];
        WriteBmp("image/title/title1.bmp", 320, 240, palette_, [=](int, int) { return back; });
        WriteBmp("image/title/scl.bmp", 48, 8, palette_,
                 [=](int x, int y) { return x < kUnderlineW && y < kUnderlineH ? line : other; });
    }

    bool ScreenIs(int x, int y, int index) {
        const SDL_Color a = g_screen->format->palette->colors[ScreenPixel(x, y)];
        const SDL_Color b = palette_[index];
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }

    // The entries under which the underline is drawn, as a bit set; also
    // checks that nothing of the underline picture beyond its 32 by 4
    // rectangle reached the screen.
    int UnderlinesShown() {
        int shown = 0;
        SDL_Surface *line = GetBitmapSurface(kUnderlineSlot);
        for (int e = 0; e < 3; e++) {
            const int x = kUnderlineX[e];
            if (ScreenMatches(x, kUnderlineY, line, 0, 0, kUnderlineW, kUnderlineH)) shown |= 1 << e;
            EXPECT_TRUE(ScreenIs(x + kUnderlineW, kUnderlineY, color_[0])) << "entry " << e;
            EXPECT_TRUE(ScreenIs(x, kUnderlineY + kUnderlineH, color_[0])) << "entry " << e;
            EXPECT_TRUE(ScreenIs(x - 1, kUnderlineY, color_[0])) << "entry " << e;
            EXPECT_TRUE(ScreenIs(x, kUnderlineY - 1, color_[0])) << "entry " << e;
        }
        return shown;
    }

    TempRunDir dir_;
    const SDL_Color *palette_ = nullptr;
    int color_[3] = {0, 0, 0};
};

// ---------------------------------------------------------------------------
// Logo

using Logo = Frontend;

TEST_F(Logo, WithoutInputTheTitleFollowsAfter182FramesOfThePicture) {
    Boot();
    int shown = 0;
    ScriptOnFrame([&](int) {
        shown += ScreenMatches(0, 0, GetBitmapSurface(kLogoSlot), 0, 0, SCREEN_W, SCREEN_H) ? 1 : 0;
    });
    gameflag[GF_LEAVE_CODE] = 77;
    ASSERT_EQ(g_scene, SCENE_LOGO);

    EXPECT_EQ(Run(SCENE_LOGO, logo_main), 182);

    EXPECT_EQ(shown, 182);
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(gameflag[GF_LEAVE_CODE], 0);
    EXPECT_EQ(CountCalls(AudioCall::PlaySe) + CountCalls(AudioCall::PlayMusic), 0) << "the logo is silent";
    for (int slot = 0; slot < BITMAP_MAX; slot++) EXPECT_EQ(GetBitmapSurface(slot), nullptr) << slot;
}

TEST_F(Logo, EitherActionKeyPushedInFrameKEndsItAfterFrameKPlus1) {
    struct Case {
        int keyField;
        int frame;
    };
    const Case cases[] = {{GF_KEY_MAIN, 0}, {GF_KEY_MAIN, 37}, {GF_KEY_MAIN, 179},
                          {GF_KEY_SUB, 0},  {GF_KEY_SUB, 37},  {GF_KEY_SUB, 179}};
    Boot();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.keyField << ", frame " << c.frame);
        const int start = ScriptFrame();
        PushCode(gameflag[c.keyField], start + c.frame);
        gameflag[GF_LEAVE_CODE] = 77;
        int lastDrawn = -1;
        ScriptOnFrame([&](int frame) { lastDrawn = frame - start; });

        EXPECT_EQ(Run(SCENE_LOGO, logo_main), c.frame + 2);

        EXPECT_EQ(lastDrawn, c.frame + 1) << "the frame that leaves is drawn";
        EXPECT_EQ(g_scene, SCENE_TITLE);
        EXPECT_EQ(gameflag[GF_LEAVE_CODE], 0);
    }
}

TEST_F(Logo, OtherKeysDoNothing) {
    std::vector<Control> others = InertControls();
    others.push_back(ControlFor(kLeft));
    others.push_back(ControlFor(kRight));
    Boot();
    for (const Control &c : others) {
        if (c.code == gameflag[GF_KEY_MAIN] || c.code == gameflag[GF_KEY_SUB]) continue;
        SCOPED_TRACE(c.name);
        Push(c, ScriptFrame() + 5);

        EXPECT_EQ(Run(SCENE_LOGO, logo_main), 182);
        EXPECT_EQ(g_scene, SCENE_TITLE);
    }
}

TEST_F(Logo, ReadsTheActionKeysFromTheSettings) {
    // With the main key moved to "up", up ends the logo and the old main
    // key does not.
    PushCode(kDefaultKeys[GF_KEY_MAIN], 3);
    PushCode(kUp, 10);
    Boot();
    gameflag[GF_KEY_MAIN] = kUp;

    EXPECT_EQ(Run(SCENE_LOGO, logo_main), 12);
    EXPECT_EQ(g_scene, SCENE_TITLE);
}

TEST_F(Logo, QuitOnTheFirstFrameReleasesExitsAndStillSavesTheSettings) {
    ScriptQuitAt(0);
    Boot();
    ASSERT_FALSE(FileExists("save/config"));

    RunScenes();

    EXPECT_EQ(ScriptFrame(), 1);
    EXPECT_EQ(g_scene, SCENE_QUIT);
    for (int slot = 0; slot < BITMAP_MAX; slot++) EXPECT_EQ(GetBitmapSurface(slot), nullptr) << slot;
    ShutdownGame();
    EXPECT_EQ(ReadFile("save/config").size(), 4096u);
    EXPECT_EQ(ScriptExecMenuCount(), kHandheld ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Title

using Title = Frontend;

TEST_F(Title, CursorMovesAndWrapsWithOneSelectEffectPerMove) {
    struct Case {
        const char *moves;  // L left, R right, one push every other frame
        int entry;          // the entry chosen at the end
        int scene;          // where confirm then leads
    };
    const Case cases[] = {
        {"", 0, SCENE_STAGE},    {"L", 2, SCENE_QUIT},        {"LL", 1, SCENE_STAGESELECT},
        {"LLL", 0, SCENE_STAGE}, {"R", 1, SCENE_STAGESELECT}, {"RR", 2, SCENE_QUIT},
        {"RRR", 0, SCENE_STAGE}, {"RL", 0, SCENE_STAGE},
    };
    Boot();
    WriteTitlePictures();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moves);
        const int start = ScriptFrame();
        const int n = static_cast<int>(std::string(c.moves).size());
        for (int i = 0; i < n; i++) PushCode(c.moves[i] == 'L' ? kLeft : kRight, start + 2 * i);
        Push(Confirm(), start + 2 * n);
        gameflag[GF_LEAVE_CODE] = 77;
        gameflag[GF_RESUME_STAGE] = 9;
        AudioLogClear();
        std::vector<int> underline, effects;
        ScriptOnFrame([&](int) {
            underline.push_back(UnderlinesShown());
            effects.push_back(CountCalls(AudioCall::PlaySe));
        });

        ASSERT_EQ(Run(SCENE_TITLE, title_main), 2 * n + 2);

        // The entry after each move, starting at new game; each move is
        // seen and heard in the frame after its push.
        int entry = 0;
        EXPECT_EQ(underline[0], 1 << 0);
        EXPECT_EQ(effects[0], 0);
        for (int i = 0; i < n; i++) {
            entry = (entry + (c.moves[i] == 'L' ? 2 : 1)) % 3;
            EXPECT_EQ(underline[2 * i + 1], 1 << entry) << "after move " << i;
            EXPECT_EQ(underline[2 * i + 2], 1 << entry) << "after move " << i;
            EXPECT_EQ(effects[2 * i + 1], i + 1) << "move " << i;
            EXPECT_EQ(effects[2 * i + 2], i + 1) << "move " << i;
        }
        EXPECT_EQ(entry, c.entry);
        EXPECT_EQ(underline.back(), 1 << c.entry) << "the frame that leaves is drawn";
        EXPECT_EQ(g_scene, c.scene);
        EXPECT_EQ(gameflag[GF_LEAVE_CODE], c.scene == SCENE_QUIT ? 10 : c.scene == SCENE_STAGE ? 4 : 77);
        EXPECT_EQ(gameflag[GF_RESUME_STAGE], c.scene == SCENE_STAGESELECT ? 9 : -1);
        ClearSaves();
    }
}

TEST_F(Title, DirectionAndConfirmInOneFrameActOnTheMovedCursor) {
    struct Case {
        const char *before;  // moves made earlier
        int direction;       // pushed together with confirm
        int scene;
    };
    const Case cases[] = {
        {"", kLeft, SCENE_QUIT},
        {"R", kLeft, SCENE_STAGE},
        {"", kRight, SCENE_STAGESELECT},
        {"RR", kRight, SCENE_STAGE},
    };
    Boot();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " then " << c.direction << " with confirm");
        const int start = ScriptFrame();
        const int n = static_cast<int>(std::string(c.before).size());
        for (int i = 0; i < n; i++) PushCode(c.before[i] == 'L' ? kLeft : kRight, start + 2 * i);
        PushCode(c.direction, start + 2 * n);
        Push(Confirm(), start + 2 * n);
        AudioLogClear();

        EXPECT_EQ(Run(SCENE_TITLE, title_main), 2 * n + 2);
        EXPECT_EQ(g_scene, c.scene);
        EXPECT_EQ(CountCalls(AudioCall::PlaySe), n + 1);
        ClearSaves();
    }
}

TEST_F(Title, OtherControlsDoNothing) {
    Boot();
    WriteTitlePictures();
    for (const Control &c : InertControls()) {
        SCOPED_TRACE(c.name);
        const int start = ScriptFrame();
        Push(c, start);
        Push(c, start + 2);
        ScriptQuitAt(start + 5);
        gameflag[GF_LEAVE_CODE] = 77;
        gameflag[GF_RESUME_STAGE] = 9;
        AudioLogClear();
        std::vector<int> underline;
        ScriptOnFrame([&](int) { underline.push_back(UnderlinesShown()); });

        EXPECT_EQ(Run(SCENE_TITLE, title_main), 6) << "only the quit request ends the title";
        EXPECT_EQ(g_scene, SCENE_QUIT);
        EXPECT_EQ(underline, std::vector<int>(6, 1 << 0));
        EXPECT_EQ(CountCalls(AudioCall::PlaySe), 0);
        EXPECT_EQ(gameflag[GF_LEAVE_CODE], 77);
        EXPECT_EQ(gameflag[GF_RESUME_STAGE], 9);
        EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
    }
}

TEST_F(Title, EachConfirmControlOfThisProgramStartsANewGame) {
    Boot();
    for (const Control &c : ConfirmControls()) {
        SCOPED_TRACE(c.name);
        Push(c, ScriptFrame());

        EXPECT_EQ(Run(SCENE_TITLE, title_main), 2);
        EXPECT_EQ(g_scene, SCENE_STAGE);
        ClearSaves();
    }
}

TEST_F(Title, StageNumberTakesTheResumeStageLimitedTo50) {
    struct Case {
        int resume, stored, expected;
    };
    const Case cases[] = {
        {7, 3, 7},    {73, 3, 50},  {50, 3, 50},  {51, 3, 50}, {0, 12, 0},   {-2, 12, -2},
        {-1, 12, 12}, {-1, 88, 50}, {-1, 50, 50}, {-1, 0, 0},  {-1, -5, -5},
    };
    Boot();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "resume " << c.resume << ", stored " << c.stored);
        ScriptQuitAt(ScriptFrame());
        gameflag[GF_RESUME_STAGE] = c.resume;
        gameflag[GF_STAGE_NO] = c.stored;

        EXPECT_EQ(Run(SCENE_TITLE, title_main), 1);
        EXPECT_EQ(gameflag[GF_STAGE_NO], c.expected);
        EXPECT_EQ(gameflag[GF_RESUME_STAGE], c.resume);
    }
}

TEST_F(Title, NewGameWritesBothResumeFilesAndEntersTheStage) {
    struct Case {
        int stageSet, resume, stored;
        int setWord, stageWord;  // words 2 and 3 of "save/work.sav"
    };
    const Case cases[] = {
        {1, -1, 12, 2, 12},
        {0, -1, 12, 1, 12},
        {2, 7, 3, 1, 7},
        {-1, 73, 3, 1, 50},
    };
    Boot();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "set " << c.stageSet << ", resume " << c.resume);
        Push(Confirm(), ScriptFrame() + 4);
        gameflag[GF_STAGE_SET] = c.stageSet;
        gameflag[GF_RESUME_STAGE] = c.resume;
        gameflag[GF_STAGE_NO] = c.stored;
        // Fields a new game resets, each holding something else first.
        gameflag[GF_TIME_RECORD] = 1234;
        gameflag[GF_MINIMAP] = 1;
        gameflag[GF_NEW_GAME] = 0;
        gameflag[GF_MAP_VIEW] = 1;
        gameflag[GF_FROM_SELECT] = 1;
        gameflag[GF_LEAVE_CODE] = 77;
        for (int i = 0; i < GAMEFLAG_MAX; i++) gameflag2[i] = 0x5A5A5A5A;

        EXPECT_EQ(Run(SCENE_TITLE, title_main), 6);

        EXPECT_EQ(g_scene, SCENE_STAGE);
        EXPECT_EQ(ReadFile("save/work.sav"),
                  ResumeFileImage({{0, 256}, {1, 48}, {2, c.setWord}, {3, c.stageWord}, {5, 3}, {6, 3}}));
        EXPECT_EQ(ReadFile("save/item_wk.sav"), std::string(4096, '\0'));
        EXPECT_EQ(gameflag[GF_TIME_RECORD], 0);
        EXPECT_EQ(gameflag[GF_RESUME_STAGE], -1);
        EXPECT_EQ(gameflag[GF_MINIMAP], 0);
        EXPECT_EQ(gameflag[GF_NEW_GAME], 1);
        EXPECT_EQ(gameflag[GF_MAP_VIEW], 0);
        EXPECT_EQ(gameflag[GF_FROM_SELECT], 0);
        EXPECT_EQ(gameflag[GF_LEAVE_CODE], 4);
        EXPECT_FALSE(FileExists("save/config")) << "the title never writes the settings";
        ClearSaves();
    }
}

TEST_F(Title, NewGameRecordSetsItsSixWordsAndNothingElse) {
    for (int set : {1, 0, 3}) {
        SCOPED_TRACE(set);
        for (int i = 0; i < GAMEFLAG_MAX; i++) gameflag2[i] = 1000 + i;
        gameflag[GF_STAGE_SET] = set;
        gameflag[GF_STAGE_NO] = 17;

        title_init_save_data();

        const int expected[7] = {256, 48, set == 1 ? 2 : 1, 17, 1000 + 4, 3, 3};
        for (int i = 0; i < 7; i++) EXPECT_EQ(gameflag2[i], expected[i]) << "word " << i;
        for (int i = 7; i < GAMEFLAG_MAX; i++) ASSERT_EQ(gameflag2[i], 1000 + i) << "word " << i;
    }
}

TEST_F(Title, QuitIsSavedAtExitWithResumeStageClearedAndLeaveCode10) {
    PushCode(kLeft, 0);
    Push(Confirm(), 2);
    Boot();
    gameflag[GF_RESUME_STAGE] = 9;
    g_scene = SCENE_TITLE;

    RunScenes();
    EXPECT_FALSE(FileExists("save/config")) << "leaving the title writes nothing";
    ShutdownGame();

    EXPECT_EQ(ScriptFrame(), 4);
    const std::string config = ReadFile("save/config");
    ASSERT_EQ(config.size(), 4096u);
    EXPECT_EQ(FileWord(config, GF_RESUME_STAGE), -1);
    EXPECT_EQ(FileWord(config, GF_LEAVE_CODE), 10);
}

TEST_F(Title, MusicStartsFromItsBeginningAtEveryEntry) {
    // Title, stage select, title again, then quit.
    PushCode(kRight, 0);
    Push(Confirm(), 2);
    Push(Confirm(), 5);
    ScriptQuitAt(9);
    Boot();
    g_scene = SCENE_TITLE;

    RunScenes();

    EXPECT_EQ(ScriptFrame(), 10);
    std::vector<AudioCall> plays;
    for (const AudioCall &c : AudioLog()) {
        if (c.kind == AudioCall::PlayMusic) plays.push_back(c);
    }
    ASSERT_EQ(plays.size(), 2u) << "one start per entry to the title";
    EXPECT_EQ(plays[0].chunk_or_music, plays[1].chunk_or_music);
    EXPECT_EQ(plays[0].loops, -1);
    EXPECT_EQ(plays[1].loops, -1);
}

// ---------------------------------------------------------------------------
// Stage select

using StageSelect = Frontend;

TEST_F(StageSelect, ConfirmCancelOrBothReturnToTheTitleAfterTheNextFrame) {
    struct Case {
        bool confirm, cancel;
        int frame;
    };
    const Case cases[] = {
        {true, false, 0}, {false, true, 0}, {true, true, 0}, {true, false, 7}, {false, true, 7}};
    Boot();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "confirm " << c.confirm << ", cancel " << c.cancel << ", frame " << c.frame);
        const int start = ScriptFrame();
        if (c.confirm) Push(Confirm(), start + c.frame);
        if (c.cancel) Push(Cancel(), start + c.frame);
        int shown = 0;
        ScriptOnFrame([&](int) {
            shown +=
                ScreenMatches(0, 0, GetBitmapSurface(kStageSelectSlot), 0, 0, SCREEN_W, SCREEN_H) ? 1 : 0;
        });

        EXPECT_EQ(Run(SCENE_STAGESELECT, stageselect_main), c.frame + 2);
        EXPECT_EQ(shown, c.frame + 2);
        EXPECT_EQ(g_scene, SCENE_TITLE);
    }
}

TEST_F(StageSelect, DirectionsAndOtherKeysChangeNothingAndNothingIsWritten) {
    int frame = 0;
    for (int code : {kUp, kDown, kLeft, kRight}) {
        PushCode(code, frame);
        frame += 2;
    }
    for (const Control &c : InertControls()) {
        if (c.code == kCancelKeyCode) continue;
        Push(c, frame);
        frame += 2;
    }
    ScriptQuitAt(frame);
    Boot();
    const std::vector<int> before(gameflag, gameflag + GAMEFLAG_MAX);

    EXPECT_EQ(Run(SCENE_STAGESELECT, stageselect_main), frame + 1) << "only the quit request ends it";

    EXPECT_EQ(g_scene, SCENE_QUIT);
    EXPECT_EQ(CountCalls(AudioCall::PlaySe) + CountCalls(AudioCall::PlayMusic), 0) << "it is silent";
    for (int i = 0; i < GAMEFLAG_MAX; i++) {
        if (i >= GF_PLAY_FRAMES && i <= GF_PLAY_HOURS) continue;  // the play-time clock runs
        EXPECT_EQ(gameflag[i], before[i]) << "word " << i;
    }
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// All three scenes and the whole program

TEST_F(Frontend, QuitRequestEndsEveryScene) {
    Boot();
    for (int scene : {SCENE_LOGO, SCENE_TITLE, SCENE_STAGESELECT}) {
        SCOPED_TRACE(scene);
        const int start = ScriptFrame();
        ScriptQuitAt(start + 3);
        g_scene = scene;

        RunScenes();

        EXPECT_EQ(ScriptFrame() - start, 4);
        EXPECT_EQ(g_scene, SCENE_QUIT);
        for (int slot = 0; slot < BITMAP_MAX; slot++) EXPECT_EQ(GetBitmapSurface(slot), nullptr) << slot;
    }
}

TEST_F(Frontend, ProgramRunsLogoTitleStageSelectTitleAndQuits) {
    // The logo times out after frames 0 to 181; the title starts in 182.
    PushCode(kRight, 182);
    Push(Confirm(), 184);  // stage select from frame 186
    Push(Cancel(), 188);   // the title again from frame 190
    PushCode(kLeft, 190);
    Push(Confirm(), 192);  // quit after frame 193
    std::vector<int> scenes;
    ScriptOnFrame([&](int) {
        if (scenes.empty() || scenes.back() != g_scene) scenes.push_back(g_scene);
    });
    char name[] = "kovrin";
    char *argv[] = {name, nullptr};

    const int status = SDL_main(1, argv);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(ScriptFrame(), 194);
    EXPECT_EQ(scenes,
              (std::vector<int>{SCENE_LOGO, SCENE_TITLE, SCENE_STAGESELECT, SCENE_TITLE, SCENE_QUIT}));
    EXPECT_EQ(ScriptExecMenuCount(), kHandheld ? 1 : 0);
    const std::string config = ReadFile("save/config");
    ASSERT_EQ(config.size(), 4096u);
    EXPECT_EQ(FileWord(config, GF_RESUME_STAGE), -1);
    EXPECT_EQ(FileWord(config, GF_LEAVE_CODE), 10);
}

}  // namespace

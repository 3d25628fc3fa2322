// runtree_test.cpp - the desktop program on a damaged run tree. Each case
// breaks one thing: a picture, a piece of music or an effect removed,
// emptied or replaced by garbage; "save/" or "replay/0/" missing or
// read-only; "save/config" a folder, empty, cut short or too long. In every
// case the program plays a scripted game through the logo, the title and
// the stage select into a whole play, takes the results, quits from the
// title's menu and returns status 0, and the run shows what the failure
// handling promises for that case.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/function.h"
#include "platform/variant.h"
#include "shell/init.h"
#include "shell/scene.h"
#include "stage/act_internal.h"
#include "support/audio_log.h"
#include "support/default_keys.h"
#include "support/harness.h"
#include "support/run_tree.h"

namespace fs = std::filesystem;

namespace {

// The scripted play hits the first cue with 9 frames of the window left:
// 90 points, below the best value of 99 a first start keeps, so the results
// store a new best value and write the replay.
constexpr int kScore = 90;
constexpr int kBestValueWord = GF_BEST_VALUE + 1;
const char *const kReplay = "replay/0/replay_data_j0.dat";

// What one run showed. Plain data: a read-only case runs in a child process
// and sends it back through a pipe.
struct Outcome {
    int status = -1;
    int frames = 0;
    int score = -1;            // at the end of the play
    int musicStarts = 0;       // pieces the mixer was asked to play
    int effectStarts = 0;      // effects the mixer was asked to play
    int slotChecks = 0;        // frames in which the watched slot was looked at
    int slotFilled = 0;        // ... and held a picture
    bool gamePalette = false;  // the screen had the run tree's palette
};

// What the case must show.
enum class Files { Written, Kept, None };
struct Case {
    std::string name;
    std::function<void()> damage;  // done to a fresh copy of the run tree
    int slot = -1;                 // a picture slot that stays empty ...
    int scene = 0;                 // ... while this scene runs
    bool gamePalette = true;
    bool music = true, effects = true;
    Files config = Files::Written;  // holds the new best value / unchanged / absent
    bool replay = true;
    bool readOnly = false;        // played by an unprivileged user
    std::function<void()> check;  // anything else, looked at after the run
};

Case Damage(std::string name, std::function<void()> damage) {
    Case c;
    c.name = std::move(name);
    c.damage = std::move(damage);
    return c;
}

std::string Garbage(size_t n) {
    std::mt19937 random(20240611);
    std::string bytes(n, '\0');
    for (char &c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Removed, emptied, or the same length of garbage.
enum Breakage { kRemoved, kEmptied, kGarbage };
const char *const kBreakageName[] = {"removed", "emptied", "garbage"};

void Break(const std::string &path, Breakage how) {
    const auto size = static_cast<size_t>(fs::file_size(path));
    fs::remove(path);
    if (how == kEmptied) WriteFile(path, "");
    if (how == kGarbage) WriteFile(path, Garbage(size));
}

// The run tree's palette, as the screen has it once "image/color.bmp" is
// applied.
std::vector<SDL_Color> RunTreePalette() {
    std::vector<SDL_Color> colors;
    SDL_Surface *s = SDL_LoadBMP(KOVRIN_ASSETS_DIR "/image/color.bmp");
    if (s == nullptr || s->format->palette == nullptr) return colors;
    colors.assign(s->format->palette->colors, s->format->palette->colors + s->format->palette->ncolors);
    SDL_FreeSurface(s);
    return colors;
}

// Drives the desktop program from the frames it presents: each scene is
// left a few frames after it starts, the stage's first cue is hit late, the
// results are confirmed once they take it, and the title's menu quits.
// Input held in frame k is acted on in frame k + 2 at the earliest.
class Player {
   public:
    explicit Player(int slot, int scene) : slot_(slot), scene_(scene) {}

    void OnFrame(int f, Outcome &out) {
        streak_ = g_scene == last_ ? streak_ + 1 : 1;
        last_ = g_scene;
        // A scene id held for three frames running means that scene is
        // drawing (the frames before may still be the last one's).
        if (slot_ >= 0 && g_scene == scene_ && streak_ >= 3) {
            out.slotChecks++;
            if (GetBitmapSurface(slot_) != nullptr) out.slotFilled++;
        }
        switch (step_) {
            case 0:  // logo
                if (g_scene == SCENE_LOGO && streak_ == 5) Next(f, SDLK_z);
                break;
            case 1:  // title: right to the stage select, confirm
                if (g_scene == SCENE_TITLE && streak_ == 5) {
                    ScriptHoldKey(SDLK_RIGHT, f + 1);
                    Next(f + 2, SDLK_z);
                }
                break;
            case 2:  // stage select: back
                if (g_scene == SCENE_STAGESELECT && streak_ == 5) Next(f, SDLK_x);
                break;
            case 3:  // title again: the cursor is back on the new game
                if (g_scene == SCENE_TITLE && streak_ == 5) Next(f, SDLK_z);
                break;
            case 4:  // the play
                if (g_scene != SCENE_STAGE) break;
                if (!hit_ && player[P_HIT_WINDOW] == 10 && player[P_SWUNG] == 0) {
                    ScriptHoldKey(SDLK_z, f + 1);
                    hit_ = true;
                }
                // The title's last frame still shows the stage records of
                // before; the play has begun once time is left.
                if (player[P_TIME_LEFT] > 0) playing_ = true;
                if (playing_ && player[P_TIME_LEFT] == 0) {
                    out.score = player[P_SCORE];
                    step_++;
                }
                break;
            case 5:  // the results: Z on every other frame until it is taken
                if (g_scene == SCENE_STAGE) {
                    if (f % 2 == 0) ScriptHoldKey(SDLK_z, f + 1);
                } else {
                    step_++;
                }
                break;
            case 6:  // title: left onto "quit", confirm
                if (g_scene == SCENE_TITLE && streak_ == 5) {
                    ScriptHoldKey(SDLK_LEFT, f + 1);
                    Next(f + 2, SDLK_z);
                }
                break;
            default:
                break;
        }
    }

   private:
    void Next(int f, SDLKey key) {
        ScriptHoldKey(key, f + 1);
        step_++;
    }
    int slot_, scene_;
    int last_ = -1, streak_ = 0, step_ = 0;
    bool hit_ = false, playing_ = false;
};

// palette: the intact run tree's, read beforehand (a player without rights
// may not reach the checkout).
Outcome PlayWholeGame(const Case &c, const std::vector<SDL_Color> &palette) {
    Outcome out;
    ScriptReset();
    AudioLogClear();
    ScriptSetFrameLimit(6000);  // a whole game takes about 3750
    Player player(c.slot, c.scene);
    ScriptOnFrame([&](int f) {
        out.frames = f + 1;
        if (f == 0) {
            SDL_Palette *p = g_screen->format->palette;
            out.gamePalette =
                p != nullptr && !palette.empty() && p->ncolors == static_cast<int>(palette.size());
            for (size_t i = 0; out.gamePalette && i < palette.size(); i++) {
                const SDL_Color &a = p->colors[i], &b = palette[i];
                out.gamePalette = a.r == b.r && a.g == b.g && a.b == b.b;
            }
        }
        player.OnFrame(f, out);
    });
    char name[] = "kovrin";
    char *argv[] = {name, nullptr};
    out.status = SDL_main(1, argv);
    for (const AudioCall &call : AudioLog()) {
        out.musicStarts += call.kind == AudioCall::PlayMusic;
        out.effectStarts += call.kind == AudioCall::PlaySe;
    }
    ScriptReset();
    return out;
}

// Plays as the user "nobody" when run as root (whom no permission stops),
// so that folders without write permission really refuse writes. The
// outcome comes back through a pipe. False when that user cannot be had.
bool PlayUnprivileged(const Case &c, const std::string &tree, const std::vector<SDL_Color> &palette,
                      Outcome *out) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0) {
        // The player owns its run tree, bar what the case made read-only,
        // and can reach it.
        for (const auto &e : fs::recursive_directory_iterator(tree)) {
            if (lchown(e.path().c_str(), kNobody, kNobody) != 0) return false;
        }
        if (lchown(tree.c_str(), kNobody, kNobody) != 0) return false;
        for (fs::path p = fs::path(tree).parent_path(); p != p.root_path(); p = p.parent_path()) {
            struct stat st;
            if (stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0) chmod(p.c_str(), st.st_mode | 0711);
        }
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(77);
        const Outcome o = PlayWholeGame(c, palette);
        const bool sent = write(fds[1], &o, sizeof o) == static_cast<ssize_t>(sizeof o);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    const bool got = read(fds[0], out, sizeof *out) == static_cast<ssize_t>(sizeof *out);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string DefaultsImage() {
    // What a first start saves when it plays nothing: the defaults.
    TempRunDir dir;
    fs::create_directory("save");
    ResetGameFlag();
    main_init_config();
    SaveGameFlag("save/config");
    return ReadFile("save/config");
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back(Damage("intact", [] {}));

    for (const RunTreePicture &p : kRunTreePictures) {
        for (Breakage how : {kRemoved, kEmptied, kGarbage}) {
            Case c = Damage(std::string(p.path) + " " + kBreakageName[how], [p, how] { Break(p.path, how); });
            c.slot = p.slot;
            c.scene = p.scene;
            c.gamePalette = p.slot >= 0;  // without it the screen keeps SDL's palette
            cases.push_back(c);
        }
    }

    // The game plays only the second piece (title and stage); without it no
    // music is heard, without any other nothing changes.
    for (int n = 1; n <= kRunTreeMusicPieces; n++) {
        const std::string path = RunTreeMusicPath(n);
        for (Breakage how : {kRemoved, kEmptied, kGarbage}) {
            Case c = Damage(path + " " + kBreakageName[how], [path, how] { Break(path, how); });
            c.music = n != 2;
            cases.push_back(c);
        }
    }

    // One effect that cannot be loaded turns all sound off.
    for (const char *se : kRunTreeEffects) {
        const std::string path = RunTreeEffectPath(se);
        for (Breakage how : {kRemoved, kEmptied, kGarbage}) {
            Case c = Damage(path + " " + kBreakageName[how], [path, how] { Break(path, how); });
            c.music = false;
            c.effects = false;
            cases.push_back(c);
        }
    }

    // The folders: missing, the game keeps nothing there and creates nothing.
    {
        Case c = Damage("save missing", [] { fs::remove_all("save"); });
        c.config = Files::None;
        c.check = [] { EXPECT_FALSE(FileExists("save")); };
        cases.push_back(c);
    }
    {
        Case c = Damage("replay/0 missing", [] { fs::remove_all("replay/0"); });
        c.replay = false;
        c.check = [] { EXPECT_TRUE(fs::is_empty("replay")); };
        cases.push_back(c);
    }
    // Read-only: the settings load, every save fails and leaves the old file
    // and no temporary behind.
    {
        Case c = Damage("save read-only", [] {
            WriteFile("save/config", DefaultsImage());
            chmod("save", 0555);
        });
        c.config = Files::Kept;
        c.readOnly = true;
        c.check = [] {
            EXPECT_EQ(ReadFile("save/config"), DefaultsImage());
            std::vector<std::string> names;
            for (const auto &e : fs::directory_iterator("save")) {
                if (e.path().filename() != ".keep") names.push_back(e.path().filename());
            }
            EXPECT_EQ(names, (std::vector<std::string>{"config"}));
            chmod("save", 0755);
        };
        cases.push_back(c);
    }
    {
        Case c = Damage("replay/0 read-only", [] { chmod("replay/0", 0555); });
        c.replay = false;
        c.readOnly = true;
        c.check = [] { chmod("replay/0", 0755); };
        cases.push_back(c);
    }

    // The settings file damaged: the defaults fill in what it lacks.
    {
        Case c = Damage("save/config a folder", [] { fs::create_directories("save/config/inside"); });
        c.config = Files::None;
        c.check = [] { EXPECT_TRUE(fs::is_directory("save/config/inside")); };
        cases.push_back(c);
    }
    {
        Case c = Damage("save/config empty", [] { WriteFile("save/config", ""); });
        c.check = [] {
            // The settings and records a play leaves alone are the defaults,
            // now saved whole.
            const std::string want = DefaultsImage(), got = ReadFile("save/config");
            ASSERT_EQ(got.size(), want.size());
            std::vector<int> words = {GF_VOLUME, GF_SCREEN_ZOOM, GF_RESERVED_TIME, GF_RESERVED_COUNT};
            for (int i = GF_KEY_UP; i <= GF_KEY_SPARE6; i++) words.push_back(i);
            for (int i = GF_BEST_TIME; i < GF_STAGE_MARK + 100; i++) {
                if (i != kBestValueWord) words.push_back(i);
            }
            for (int i : words) EXPECT_EQ(FileWord(got, i), FileWord(want, i)) << "word " << i;
        };
        cases.push_back(c);
    }
    {
        // Keys and a volume of 40, cut in the middle of the next word.
        Case c = Damage("save/config short", [] {
            std::string image = DefaultsImage().substr(0, 4 * (GF_VOLUME + 1) + 2);
            image[4 * GF_VOLUME] = 40;
            WriteFile("save/config", image);
        });
        c.check = [] {
            std::string got = ReadFile("save/config");
            ASSERT_EQ(got.size(), 4096u);
            EXPECT_EQ(FileWord(got, GF_VOLUME), 40);
            EXPECT_EQ(FileWord(got, GF_KEY_MAIN), kDesktopDefaultKeys[GF_KEY_MAIN]);
            EXPECT_EQ(FileWord(got, GF_SCREEN_ZOOM), 0);
            EXPECT_EQ(FileWord(got, GF_RESUME_STAGE), -1);
        };
        cases.push_back(c);
    }
    {
        Case c =
            Damage("save/config too long", [] { WriteFile("save/config", DefaultsImage() + Garbage(5000)); });
        cases.push_back(c);
    }
    return cases;
}

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class RunTreeTest : public ::testing::TestWithParam<Case> {};

TEST_P(RunTreeTest, PlaysToTheResultsAndQuits) {
    const Case &c = GetParam();
    TempRunDir dir(true);
    c.damage();

    const std::vector<SDL_Color> palette = RunTreePalette();
    ASSERT_FALSE(palette.empty()) << "cannot read the run tree's palette";
    Outcome out;
    if (c.readOnly) {
        if (!PlayUnprivileged(c, dir.path(), palette, &out))
            GTEST_SKIP() << "no unprivileged user to play as";
    } else {
        out = PlayWholeGame(c, palette);
    }

    EXPECT_EQ(out.status, 0);
    EXPECT_LT(out.frames, 6000) << "the script lost its way";
    EXPECT_EQ(out.score, kScore) << "the play did not reach the results with the late hit";
    EXPECT_EQ(out.gamePalette, c.gamePalette);
    EXPECT_EQ(out.musicStarts > 0, c.music) << out.musicStarts << " pieces started";
    EXPECT_EQ(out.effectStarts > 0, c.effects) << out.effectStarts << " effects started";
    if (c.slot >= 0) {
        EXPECT_GT(out.slotChecks, 0) << "the scene of the damaged picture never ran";
        EXPECT_EQ(out.slotFilled, 0) << "slot " << c.slot << " held a picture";
    }
    switch (c.config) {
        case Files::Written: {
            const std::string config = ReadFile("save/config");
            ASSERT_EQ(config.size(), 4096u);
            EXPECT_EQ(FileWord(config, kBestValueWord), kScore) << "the new best value";
            break;
        }
        case Files::None:
            EXPECT_FALSE(fs::is_regular_file("save/config"));
            break;
        case Files::Kept:
            break;  // the case's own check compares it
    }
    EXPECT_EQ(fs::is_regular_file(kReplay), c.replay);
    if (c.replay) {
        EXPECT_EQ(fs::file_size(kReplay), 144000u);
    }
    if (c.check) c.check();
}

std::string CaseName(const testing::TestParamInfo<Case> &info) {
    std::string name;
    for (char ch : info.param.name) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
}

// The desktop program plays the matrix; the handheld one shares every line
// of it but the input, and has its own smoke test.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RunTreeTest);
INSTANTIATE_TEST_SUITE_P(Damaged, RunTreeTest, testing::ValuesIn(kHandheld ? std::vector<Case>() : Cases()),
                         CaseName);

}  // namespace

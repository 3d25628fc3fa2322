// sys_windows_test.cpp - the Windows seam as kovrin.exe links it, under
// Wine: saves that replace a file that exists, the program's own folder,
// and the screen enlarged with whole pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/function.h"
#include "platform/sys.h"
#include "shell/init.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const fs::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A fresh folder of the test's own, made the working folder; the old one
// comes back at the end.
class InFolder : public ::testing::Test {
   protected:
    void SetUp() override {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kovrin-sys-" + std::to_string(GetCurrentProcessId()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "save");
        fs::current_path(dir_);
    }
    void TearDown() override {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path old_, dir_;
};

}  // namespace

// Before SDL's entry runs, the seam makes the program's own folder the
// working one, wherever it was started from (ctest starts it elsewhere).
TEST(SysWindows, StartsInTheProgramsFolder) {
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    EXPECT_EQ(fs::path(path).parent_path(), fs::current_path());
}

using SysWindowsFiles = InFolder;

// Replacing: where the target exists (a plain rename refuses that on
// Windows), where it does not, and from a file that is not there.
TEST_F(SysWindowsFiles, ReplaceTakesTheNewBytesWhetherOrNotTheTargetExists) {
    struct Case {
        const char *name;
        bool targetThere, sourceThere;
        int result;
        const char *after;  // the target's bytes afterwards, nullptr: none
    };
    const Case cases[] = {
        {"over an existing file", true, true, 0, "new"},
        {"to a new name", false, true, 0, "new"},
        {"from a missing file", true, false, -1, "old"},
        {"from a missing file to a new name", false, false, -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("save/config");
        fs::remove("save/config.tmp");
        if (c.targetThere) Write("save/config", "old");
        if (c.sourceThere) Write("save/config.tmp", "new");
        EXPECT_EQ(SysReplaceFile("save/config.tmp", "save/config"), c.result);
        if (c.after != nullptr) {
            EXPECT_EQ(Read("save/config"), c.after);
        } else {
            EXPECT_FALSE(fs::exists("save/config"));
        }
        if (c.result == 0) {
            EXPECT_FALSE(fs::exists("save/config.tmp"));
        }
    }
}

// A flushed file's bytes are in the file for any other reader, before it
// is closed.
TEST_F(SysWindowsFiles, FlushPutsTheBytesInTheFile) {
    FILE *file = std::fopen("save/work.sav", "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(SysWrite("0123456789", 10, file), 10u);
    EXPECT_EQ(SysFlushFile(file), 0);
    EXPECT_EQ(Read("save/work.sav"), "0123456789");
    std::fclose(file);
}

// The game's own save, twice over: the second replaces the first whole,
// 4096 bytes, and leaves no temporary file.
TEST_F(SysWindowsFiles, SavingOverAnExistingSettingsFile) {
    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE(round);
        gameflag[GF_VOLUME] = 40 + round;
        SaveGameFlag("save/config");
        const std::string bytes = Read("save/config");
        ASSERT_EQ(bytes.size(), 4096u);
        const unsigned char *word = reinterpret_cast<const unsigned char *>(bytes.data()) + 4 * GF_VOLUME;
        EXPECT_EQ(word[0] | word[1] << 8 | word[2] << 16 | word[3] << 24, 40 + round);
        EXPECT_FALSE(fs::exists("save/config.tmp"));
    }
}

// The enlarged window: the game gets the 320x240 screen it asked for, and
// each presented frame shows on the real screen with every pixel repeated
// KOVRIN_SCALE times across and down, in the game's colours.
TEST(SysWindowsScreen, FramesShowEnlargedWithWholePixels) {
    _putenv_s("SDL_VIDEODRIVER", "dummy");
    _putenv_s("KOVRIN_SCALE", "3");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    SDL_Surface *game = SDL_SetVideoMode(320, 240, 8, 0);
    ASSERT_NE(game, nullptr);
    SDL_Surface *real = SDL_GetVideoSurface();
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(game->w, 320);
    EXPECT_EQ(game->h, 240);
    EXPECT_EQ(real->w, 960);
    EXPECT_EQ(real->h, 720);

    SDL_Color colors[3] = {{0, 0, 0, 0}, {200, 10, 10, 0}, {10, 10, 200, 0}};
    SDL_SetPalette(game, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 3);
    SDL_FillRect(game, nullptr, 0);
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 320; x++)
            static_cast<Uint8 *>(game->pixels)[y * game->pitch + x] = static_cast<Uint8>((x + 2 * y) % 3);
    }
    ASSERT_EQ(SDL_Flip(game), 0);

    int wrong = 0;
    for (int y = 0; y < 720; y++) {
        for (int x = 0; x < 960; x++) {
            const Uint8 index = static_cast<Uint8 *>(real->pixels)[y * real->pitch + x];
            if (index != (x / 3 + 2 * (y / 3)) % 3) wrong++;
        }
    }
    EXPECT_EQ(wrong, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(real->format->palette->colors[i].r, colors[i].r);
        EXPECT_EQ(real->format->palette->colors[i].b, colors[i].b);
    }
    SDL_Quit();
    _putenv_s("KOVRIN_SCALE", "");
}

// KOVRIN_SCALE is taken when it is a whole number from 1 to 99, as the
// Linux launcher takes it; anything else leaves the factor that fits the
// desktop (the dummy video has no desktop size: 2). Full screen ignores it
// and, without a desktop size, shows the screen as it is.
TEST(SysWindowsScreen, TheFactorKovrinScaleAsksForOrTheDesktopsFit) {
    struct Case {
        const char *scale;
        Uint32 flags;
        int width;  // of the real screen
    };
    const Case cases[] = {
        {"1", 0, 320},   {"2", 0, 640},  {"12", 0, 3840}, {"", 0, 640},   {"0", 0, 640},
        {"100", 0, 640}, {"07", 0, 640}, {"3x", 0, 640},  {"-3", 0, 640}, {"3", SDL_FULLSCREEN, 320},
    };
    _putenv_s("SDL_VIDEODRIVER", "dummy");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("KOVRIN_SCALE=\"") + c.scale + "\"" + (c.flags != 0 ? ", full screen" : ""));
        _putenv_s("KOVRIN_SCALE", c.scale);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
        SDL_Surface *game = SDL_SetVideoMode(320, 240, 8, c.flags);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->w, 320);
        ASSERT_NE(SDL_GetVideoSurface(), nullptr);
        EXPECT_EQ(SDL_GetVideoSurface()->w, c.width);
        EXPECT_EQ(SDL_GetVideoSurface()->h, c.width * 3 / 4);
        SDL_Quit();
    }
    _putenv_s("KOVRIN_SCALE", "");
}

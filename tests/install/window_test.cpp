// window_test.cpp - the installed launcher on a real desktop (a private
// Xvfb): the window shows the game's 320x240 screen enlarged by whole
// pixels, as large as the desktop allows or as the player chose, and a game
// played there keeps its files in the player's folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop.h"
#include "screens.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace e2e {
namespace {

// The build installed once for this file's tests, as DESTDIR/usr.
class InstalledLauncher : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "kovrin-installed-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        root_ = tmpl;
        const std::string command = "DESTDIR='" + root_ + "' '" + KOVRIN_CMAKE + "' --install '" +
                                    KOVRIN_BUILD_DIR + "' --prefix /usr > '" + root_ + "/install.log' 2>&1";
        installed_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    void SetUp() override {
        ASSERT_TRUE(installed_) << "cmake --install failed: " << ReadFile(root_ + "/install.log");
        ASSERT_TRUE(x.ok());
        // A player of our own: a fresh home, and none of the settings that
        // change what the launcher does.
        home = tree.logDir() + "/home";
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        for (const char *v :
             {"XDG_DATA_HOME", "KOVRIN_SCALE", "SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD"})
            unsetenv(v);
    }
    void TearDown() override { unsetenv("KOVRIN_SCALE"); }

    std::string Launcher() const { return root_ + "/usr/games/kovrin"; }
    std::string PlayerFile(const std::string &rel) const { return home + "/.local/share/kovrin/" + rel; }

    static std::string root_;
    static bool installed_;
    RunTree tree;  // only the folder the launcher is started from, and the logs
    XServer x{1600, 1200};
    std::string home;
};

std::string InstalledLauncher::root_;
bool InstalledLauncher::installed_ = false;

// The window's size, and whether every k by k block of it has a single
// colour: the screen enlarged by whole pixels, with no smoothing between.
struct Look {
    int w = 0, h = 0;
    bool wholePixels = false;
};

Look LookAt(XServer &x, Window win, int k) {
    Look look;
    XWindowAttributes a;
    if (!XGetWindowAttributes(x.dpy(), win, &a)) return look;
    XImage *img = XGetImage(x.dpy(), win, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!img) return look;
    look.w = a.width;
    look.h = a.height;
    look.wholePixels = true;
    for (int y = 0; y < a.height && look.wholePixels; ++y)
        for (int x0 = 0; x0 < a.width; ++x0)
            if (XGetPixel(img, x0, y) != XGetPixel(img, x0 - x0 % k, y - y % k)) {
                look.wholePixels = false;
                break;
            }
    XDestroyImage(img);
    return look;
}

TEST_F(InstalledLauncher, WindowFitsTheDesktopByWholePixelsAndThePlayIsKept) {
    RunTreePictures pics(KOVRIN_E2E_ASSETS);
    Game game(x, tree, Launcher());
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000)).ok()) << "no logo";
    // A 1600x1200 desktop, less room for a title bar and a panel, takes the
    // 320x240 screen four times.
    const Look look = LookAt(x, game.window(), 4);
    EXPECT_EQ(look.w, 1280);
    EXPECT_EQ(look.h, 960);
    EXPECT_TRUE(look.wholePixels) << "the enlarged screen is smoothed";

    // A new game writes the resume files, quitting the play the settings.
    game.Press("z");
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsTitle(s, pics, 0); }, Ms(10000)).ok())
        << "no title";
    game.Press("z");
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsPlay(s, pics); }, Ms(5000)).ok()) << "no play";
    game.Press("Escape");
    ASSERT_EQ(game.WaitExit(), 0) << game.Log();
    for (const char *file : {"save/config", "save/work.sav", "save/item_wk.sav"})
        EXPECT_EQ(ReadFile(PlayerFile(file)).size(), 4096u) << file;
}

TEST_F(InstalledLauncher, KovrinScaleChoosesTheFactor) {
    RunTreePictures pics(KOVRIN_E2E_ASSETS);
    setenv("KOVRIN_SCALE", "3", 1);
    Game game(x, tree, Launcher());
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000)).ok()) << "no logo";
    const Look look = LookAt(x, game.window(), 3);
    EXPECT_EQ(look.w, 960);
    EXPECT_EQ(look.h, 720);
    EXPECT_TRUE(look.wholePixels) << "the enlarged screen is smoothed";
    game.RequestClose();
    EXPECT_EQ(game.WaitExit(), 0) << game.Log();
}

// A factor whose window would be larger than the desktop gives the largest
// that fits, said once: on a 1280x1024 desktop, 4 times (1280x960).
TEST_F(InstalledLauncher, TooLargeKovrinScaleGivesTheLargestThatFits) {
    XServer desktop(1280, 1024);
    ASSERT_TRUE(desktop.ok());
    RunTreePictures pics(KOVRIN_E2E_ASSETS);
    setenv("KOVRIN_SCALE", "60", 1);
    Game game(desktop, tree, Launcher());
    ASSERT_NE(game.WaitForWindow(), 0u) << game.Log();
    ASSERT_TRUE(game.WaitFor([&](const Shot &s) { return ShowsLogo(s, pics); }, Ms(10000)).ok()) << "no logo";
    const Look look = LookAt(desktop, game.window(), 4);
    EXPECT_LE(look.w, desktop.w());
    EXPECT_LE(look.h, desktop.h());
    EXPECT_EQ(look.w, 1280);
    EXPECT_EQ(look.h, 960);
    EXPECT_TRUE(look.wholePixels) << "the enlarged screen is smoothed";
    game.RequestClose();
    EXPECT_EQ(game.WaitExit(), 0) << game.Log();
    const std::string said =
        "kovrin: KOVRIN_SCALE=60 makes a window larger than the desktop; it is enlarged 4 times, the most "
        "that fits\n";
    const std::string log = game.Log();
    EXPECT_NE(log.find(said), std::string::npos) << log;
    EXPECT_EQ(log.find(said), log.rfind(said)) << "said more than once: " << log;
}

}  // namespace
}  // namespace e2e

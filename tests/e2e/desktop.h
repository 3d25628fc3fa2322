// desktop.h - a real desktop for the shipped programs: a private X server
// (Xvfb), the game started as a process in a copy of the run tree, real key
// presses (xdotool, through the server's XTest extension), the window read
// back pixel by pixel, and the pictures of the run tree to compare against.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/preload.h"

struct _XDisplay;  // Xlib's display; its header stays out of the tests

namespace e2e {

using Window = unsigned long;  // an X window id
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// Screen of the game: every position below is in these logical pixels.
inline constexpr int kGameW = 320;
inline constexpr int kGameH = 240;

struct Rgb {
    unsigned char r = 0, g = 0, b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb &o) const { return !(*this == o); }
};

// An 8-bit picture of the run tree, loaded with SDL. Palette index 0 is the
// colour key of every keyed picture: such pixels are not drawn.
class Picture {
   public:
    static Picture Load(const std::string &path);
    static Picture Solid(int w, int h, Rgb colour);  // e.g. the cleared screen
    bool ok() const { return w_ > 0; }
    int w() const { return w_; }
    int h() const { return h_; }
    bool Keyed(int x, int y) const { return index_[y * w_ + x] == 0; }
    Rgb At(int x, int y) const { return rgb_[y * w_ + x]; }
    // Draws the w by h rectangle at (sx, sy) of src at (dx, dy), skipping
    // keyed pixels of src, as the game's blits do.
    void Blit(const Picture &src, int sx, int sy, int w, int h, int dx, int dy);

   private:
    int w_ = 0, h_ = 0;
    std::vector<int> index_;
    std::vector<Rgb> rgb_;
};

// One capture of the game's window, addressed in logical game pixels: the
// 320x240 screen may be shown enlarged (and centred, when full screen), so
// each logical pixel is read at the centre of the area that shows it.
class Shot {
   public:
    Shot() = default;
    Shot(int winW, int winH, std::vector<Rgb> pixels);
    // A 320x240 picture seen as if it were the screen.
    static Shot Of(const Picture &pic);
    bool ok() const { return winW_ > 0; }
    int winW() const { return winW_; }
    int winH() const { return winH_; }
    Rgb At(int x, int y) const;
    // Fraction of the non-keyed pixels of the w by h rectangle at (sx, sy)
    // of pic that show on screen at (dx, dy), each colour channel within
    // `tolerance` (an enlarged screen may be smoothed).
    double Match(const Picture &pic, int sx, int sy, int w, int h, int dx, int dy, int tolerance = 4) const;
    // The rectangle is shown: at least 98% of its drawn pixels.
    bool Shows(const Picture &pic, int sx, int sy, int w, int h, int dx, int dy) const {
        return Match(pic, sx, sy, w, h, dx, dy) >= 0.98;
    }
    bool ShowsWhole(const Picture &pic) const { return Shows(pic, 0, 0, pic.w(), pic.h(), 0, 0); }
    // Reads a zero-padded number of `digits` 10x8 glyphs of font starting at
    // (x, y), drawn over `under` (the picture beneath the digits, same
    // screen coordinates). -1 when a place shows no digit.
    long ReadNumber(const Picture &font, const Picture &under, int x, int y, int digits) const;
    // Writes the capture, at window size, as a 24-bit BMP.
    bool SaveBmp(const std::string &path) const;

   private:
    int winW_ = 0, winH_ = 0;
    std::vector<Rgb> px_;
};

// The run tree's pictures the tests compare with.
struct RunTreePictures {
    explicit RunTreePictures(const std::string &dir);
    Picture logo, title, underline, stageSelect, sprites, background, results, font;
};

// A temporary folder holding a copy of the run tree; removed afterwards
// unless the test failed (its path is then printed).
class RunTree {
   public:
    RunTree();  // copies the run tree the build was configured with
    ~RunTree();
    const std::string &path() const { return path_; }    // the game's working directory
    const std::string &logDir() const { return logs_; }  // outside the run tree
    std::string File(const std::string &rel) const { return path_ + "/" + rel; }
    void Remove(const std::string &rel) const;

   private:
    std::string root_, path_, logs_;
};

// A private Xvfb on a display number of its own.
class XServer {
   public:
    explicit XServer(int w = 640, int h = 480);
    ~XServer();
    bool ok() const { return dpy_ != nullptr; }
    const std::string &display() const { return name_; }
    _XDisplay *dpy() const { return dpy_; }
    int w() const { return w_; }
    int h() const { return h_; }

   private:
    pid_t pid_ = -1;
    std::string name_;
    _XDisplay *dpy_ = nullptr;
    int w_, h_;
};

// Stops the game between two frames and lets it on a frame at a time
// (frame_gate.c, preloaded into the game that is given one): what a test
// checks at such a moment holds however late it looks, where a pose that
// lasts half a second can be over by then on a busy machine. Off until
// the first Step; the game runs at its own pace again after Release.
class FrameGate {
   public:
    // library: the built frame_gate.c; the shared file goes in tree.logDir().
    FrameGate(const RunTree &tree, std::string library);
    ~FrameGate();
    bool ok() const { return words_ != nullptr; }
    // What the game's process needs in its environment.
    std::vector<std::string> Environment() const;
    // Lets the game present one more frame and stops it after that (a game
    // running free stops after its next one); false when it presented none
    // within the timeout.
    bool Step(Ms timeout = Ms(10000));
    void Release();
    // The frames the game has presented so far.
    int Presented() const;
    // Waits, without looking at the window, until the game has presented
    // `frames` frames; false after the timeout.
    bool WaitPresented(int frames, Ms timeout);

   private:
    bool WaitStopped(Ms timeout);
    std::string path_;
    PreloadCopy library_;
    int *words_ = nullptr;  // presented, allowed
};

// The game as a process with its window on the server.
class Game {
   public:
    Game(XServer &x, const RunTree &tree, const std::string &program, std::vector<std::string> args = {},
         const FrameGate *gate = nullptr);
    ~Game();  // kills the game if it still runs
    bool started() const { return pid_ > 0; }

    // Waits for the game's window to be shown; 0 when none appeared.
    Window WaitForWindow(Ms timeout = Ms(15000));
    Window window() const { return win_; }

    // Captures the window now (an empty shot when it is not shown).
    Shot Capture();
    // Captures until pred holds; returns the matching shot, or an empty one
    // after timeout.
    Shot WaitFor(const std::function<bool(const Shot &)> &pred, Ms timeout);
    // With the game held by gate: lets it on a frame at a time, capturing
    // each, until pred holds; the matching shot, or an empty one after
    // `frames` frames.
    Shot StepUntil(FrameGate &gate, const std::function<bool(const Shot &)> &pred, int frames);

    // Holds the key (an X key name such as "z", "Escape", "Right") down for
    // `hold`. The game samples keys once a frame, so a press shorter than a
    // frame can fall between two samples: the default leaves room for frames
    // several times their 16 ms, as under the sanitizers on a busy machine.
    // A longer hold is still one push: the game acts on a key's first frame.
    void Press(const std::string &key, Ms hold = Ms(160));
    // The two halves of a press, for a game held by a FrameGate.
    void KeyDown(const std::string &key);
    void KeyUp(const std::string &key);
    // Asks the window to close, as a window manager's close button does.
    void RequestClose();
    // Sends the process a signal (SIGTERM: as a logout or shutdown does).
    void Signal(int sig);

    // The process has not ended (yet).
    bool Running();
    // Waits for the process to end; its exit status, or -1 on timeout (the
    // game is then killed) or when it died from a signal.
    int WaitExit(Ms timeout = Ms(15000));
    std::string Log() const;  // what the game printed

   private:
    void Focus();
    XServer &x_;
    pid_t pid_ = -1;
    int exitStatus_ = -1;  // once the process has been waited for
    Window win_ = 0;
    std::string logPath_;
};

// Moves the pointer over the window every millisecond, on a connection of
// its own, until destroyed: SDL turns each move into an event.
class PointerFlood {
   public:
    PointerFlood(XServer &x, Window win);
    ~PointerFlood();

   private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Watches the server's root window for the requests a program sends to the
// window manager and plays that part: a request to put a window into the
// full-screen state is noted and granted (the window is made to fill the
// screen and given the state).
class WindowManagerStandIn {
   public:
    explicit WindowManagerStandIn(XServer &x);
    // Handles the requests that arrived so far.
    void Poll();
    bool fullscreenRequested() const { return fullscreenRequested_; }

   private:
    XServer &x_;
    bool fullscreenRequested_ = false;
};

// Runs a program to completion; its exit status, or -1.
int Run(const std::vector<std::string> &argv, const std::string &display);

std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
bool Exists(const std::string &path);
int Word(const std::string &bytes, int i);  // little-endian signed 32-bit word i
void SetWord(std::string &bytes, int i, int value);

}  // namespace e2e

// desktop.cpp - the private desktop of desktop.h.
#include "desktop.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

// Last: Xlib's macros (None, Bool, Status) would clash with the above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace e2e {

namespace {

// A window that vanishes between two requests is normal here (the game
// replaces its first window, and ends); the failed request simply yields
// nothing instead of ending the test program.
int IgnoreXError(Display *, XErrorEvent *) { return 0; }

void Sleep(Ms ms) { std::this_thread::sleep_for(ms); }

// Starts argv[0] from PATH (or as given) with `display`, in `dir` when not
// empty, with stdout and stderr to `log` (or nowhere).
pid_t Spawn(const std::vector<std::string> &argv, const std::string &display, const std::string &dir,
            const std::string &log, int keepFd = -1, const std::vector<std::string> &env = {}) {
    // The array borrows the characters of argv, which live until execvp replaces the process
    // image, and execvp needs the closing null pointer to find its end.
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    // Parent and failed fork both leave here, so the caller gets a positive pid or -1. The code
    // below runs in the child alone.
    if (pid != 0) return pid;
    // Child: a process group of its own, so that whatever it starts (the
    // launcher runs the game as its child) goes with it at the end.
    setpgid(0, 0);
    // _exit ends the child without running the test program's exit handlers or flushing its copied
    // stdio buffers a second time. The codes 126 and 127 come back to the caller through Reap.
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    // putenv keeps the pointer instead of copying the string. That works because env stays alive
    // in the child's memory until execvp.
    for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
    int out = open(log.empty() ? "/dev/null" : log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
        // If open already returned 1 or 2, closing it would take away the very stream just set up.
        if (out > 2) close(out);
    }
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) {
        dup2(in, 0);
        if (in > 0) close(in);
    }
    // Without this the child would inherit the test program's X connection and pipe ends. keepFd
    // is spared for Xvfb, which must write its display number to that descriptor.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keepFd) close(fd);
    execvp(args[0], args.data());
    _exit(127);
}

// Waits for pid; its exit status, or -1 (timeout: killed; or a signal).
int Reap(pid_t pid, Ms timeout) {
    Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        // WNOHANG makes this a poll, repeated every 10 ms. It comes before the deadline check, so
        // a process that has already ended is collected even with a timeout of 0.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        if (Clock::now() >= end) {
            // The second waitpid may block, but SIGKILL cannot be caught, and collecting the
            // status leaves no zombie behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        Sleep(Ms(10));
    }
}

std::string WindowName(Display *dpy, Window w) {
    char *name = nullptr;
    std::string result;
    // Xlib allocates the name, so it is copied into the string and then released with XFree. A
    // window without a name gives an empty string.
    if (XFetchName(dpy, w, &name) && name) result = name;
    if (name) XFree(name);
    return result;
}

// The shown top-level window named "kovrin", or 0.
Window FindGameWindow(Display *dpy) {
    Window root = DefaultRootWindow(dpy), parent = 0, *children = nullptr, found = 0;
    unsigned int n = 0;
    // XQueryTree lists direct children of the root, so a window nested inside another top-level
    // window is not found. The list belongs to the caller and is freed below.
    if (!XQueryTree(dpy, root, &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
        if (WindowName(dpy, children[i]) == "kovrin") found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Counts the zero bits below a colour mask, which is how far a masked pixel must move right to
// become a channel value: 0xff00 gives 8. A mask of 0 gives 0, because the loop tests for it
// first.
int ChannelShift(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The screen shows the palette's colours as they are; a little room is left
// for a display path that rounds them.
bool Near(Rgb a, Rgb b, int tolerance = 4) {
    // Each channel is judged by itself: with a tolerance of 4, a red of 100 matches 104 but not
    // 105, however close green and blue are.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace

// ---------------------------------------------------------------- Picture

Picture Picture::Load(const std::string &path) {
    Picture p;
    SDL_Surface *s = SDL_LoadBMP(path.c_str());
    if (!s) return p;
    // Any other pixel format is left as an empty picture, just like a file that cannot be loaded,
    // since the index of each pixel is needed as well as its colour.
    if (s->format->BitsPerPixel == 8 && s->format->palette) {
        p.w_ = s->w;
        p.h_ = s->h;
        p.index_.resize(static_cast<size_t>(p.w_ * p.h_));
        p.rgb_.resize(p.index_.size());
        SDL_LockSurface(s);
        for (int y = 0; y < p.h_; ++y) {
            // Rows are found by pitch, not by width, because a surface may pad its rows.
            const Uint8 *row = static_cast<const Uint8 *>(s->pixels) + y * s->pitch;
            for (int x = 0; x < p.w_; ++x) {
                SDL_Color c = s->format->palette->colors[row[x]];
                p.index_[y * p.w_ + x] = row[x];
                p.rgb_[y * p.w_ + x] = Rgb{c.r, c.g, c.b};
            }
        }
        SDL_UnlockSurface(s);
    }
    SDL_FreeSurface(s);
    return p;
}

Picture Picture::Solid(int w, int h, Rgb colour) {
    Picture p;
    p.w_ = w;
    p.h_ = h;
    // Index 1 is a filler, the same one Blit writes. The colour itself is kept in rgb_, so the
    // index refers to no palette here.
    p.index_.assign(static_cast<size_t>(w * h), 1);
    p.rgb_.assign(p.index_.size(), colour);
    return p;
}

// Copies a w by h block, leaving the old pixel wherever the source is keyed. Clipping is done
// against this picture alone; source coordinates go to src unchanged, so the caller must choose a
// block that src can answer for.
void Picture::Blit(const Picture &src, int sx, int sy, int w, int h, int dx, int dy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int X = dx + x, Y = dy + y;
            if (X < 0 || Y < 0 || X >= w_ || Y >= h_) continue;
            if (src.Keyed(sx + x, sy + y)) continue;
            index_[Y * w_ + X] = 1;
            rgb_[Y * w_ + X] = src.At(sx + x, sy + y);
        }
}

// A picture that fails to load does not stop the others; it stays empty, and Match and ReadNumber
// then report 0 or -1 for it.
RunTreePictures::RunTreePictures(const std::string &dir)
    : logo(Picture::Load(dir + "/image/a_logo.bmp")),
      title(Picture::Load(dir + "/image/title/title1.bmp")),
      underline(Picture::Load(dir + "/image/title/scl.bmp")),
      stageSelect(Picture::Load(dir + "/image/title/stageselect.bmp")),
      sprites(Picture::Load(dir + "/image/player/ri0.bmp")),
      background(Picture::Load(dir + "/image/bak/bak.bmp")),
      results(Picture::Load(dir + "/image/player/clear.bmp")),
      font(Picture::Load(dir + "/image/sys/fonts2.bmp")) {}

// ---------------------------------------------------------------- Shot

Shot::Shot(int winW, int winH, std::vector<Rgb> pixels) : winW_(winW), winH_(winH), px_(std::move(pixels)) {}

// Pixels are pushed row by row, the order in which At and SaveBmp index them. A picture of kGameW
// by kGameH gives a scale of 1, so At returns its pixels one for one.
Shot Shot::Of(const Picture &pic) {
    std::vector<Rgb> px;
    for (int y = 0; y < pic.h(); ++y)
        for (int x = 0; x < pic.w(); ++x) px.push_back(pic.At(x, y));
    return Shot(pic.w(), pic.h(), std::move(px));
}

Rgb Shot::At(int x, int y) const {
    if (!ok()) return Rgb{};
    // The game picture is taken to fill the window as far as its proportions allow, with the spare
    // space split evenly on both sides. Adding 0.5 samples the middle of a scaled pixel: in a
    // window of exactly twice the game's size, s is 2, ox is 0 and x = 5 reads window column 11.
    // The clamp keeps coordinates outside the game area within the buffer.
    double s = std::min(winW_ / double(kGameW), winH_ / double(kGameH));
    double ox = (winW_ - kGameW * s) / 2, oy = (winH_ - kGameH * s) / 2;
    int X = std::clamp(static_cast<int>(ox + (x + 0.5) * s), 0, winW_ - 1);
    int Y = std::clamp(static_cast<int>(oy + (y + 0.5) * s), 0, winH_ - 1);
    return px_[static_cast<size_t>(Y * winW_ + X)];
}

// Returns the share of unkeyed pixels that agree with the screen: 95 near matches out of 100 drawn
// give 0.95. Keyed pixels are left out because the background shows through them. A block with
// nothing drawn gives 0, so it cannot pass as a match.
double Shot::Match(const Picture &pic, int sx, int sy, int w, int h, int dx, int dy, int tolerance) const {
    if (!ok() || !pic.ok()) return 0;
    int drawn = 0, same = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (pic.Keyed(sx + x, sy + y)) continue;
            ++drawn;
            if (Near(At(dx + x, dy + y), pic.At(sx + x, sy + y), tolerance)) ++same;
        }
    return drawn ? double(same) / drawn : 0;
}

long Shot::ReadNumber(const Picture &font, const Picture &under, int x, int y, int digits) const {
    if (!ok() || !font.ok() || !under.ok()) return -1;
    long value = 0;
    for (int i = 0; i < digits; ++i) {
        // Each cell, 10 pixels wide and 8 high, is compared with all ten glyphs, which stand side
        // by side in the font from 0 to 9. Where a glyph is keyed, the expected colour comes from
        // under, so that picture must hold what lies behind the number, in game coordinates.
        int cx = x + 10 * i, best = -1, bestSame = -1, ties = 0;
        for (int d = 0; d < 10; ++d) {
            int same = 0;
            for (int py = 0; py < 8; ++py)
                for (int px = 0; px < 10; ++px) {
                    Rgb want =
                        font.Keyed(10 * d + px, py) ? under.At(cx + px, y + py) : font.At(10 * d + px, py);
                    if (Near(At(cx + px, y + py), want)) ++same;
                }
            if (same > bestSame) {
                bestSame = same;
                best = d;
                // A better glyph makes earlier ties meaningless; what counts is whether the final
                // best score is shared.
                ties = 0;
            } else if (same == bestSame) {
                ++ties;
            }
        }
        // Two stray pixels are tolerated. One unreadable or ambiguous cell rejects the whole
        // number, so a caller never gets a value with a wrong digit dropped in silently as a
        // blank.
        if (bestSame < 78 || ties) return -1;  // 80 pixels per glyph
        value = value * 10 + best;
    }
    return value;
}

bool Shot::SaveBmp(const std::string &path) const {
    if (!ok()) return false;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16, a
    // width of 4 stays at 12.
    int stride = (winW_ * 3 + 3) & ~3;
    std::string out(54 + static_cast<size_t>(stride * winH_), '\0');
    // Writes the value lowest byte first, as BMP requires, whatever the byte order of the machine.
    auto put32 = [&out](size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<unsigned>(out.size()));
    // Pixel data starts after the 14-byte file header and the 40-byte info header. Header fields
    // not set here stay 0 from the string's construction, which includes "no compression".
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<unsigned>(winW_));
    put32(22, static_cast<unsigned>(winH_));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < winH_; ++y)
        for (int x = 0; x < winW_; ++x) {
            Rgb c = px_[static_cast<size_t>(y * winW_ + x)];
            // A positive height means the bottom row is stored first: with 3 rows, y = 0 lands in
            // stored row 2. Within a pixel the order is blue, green, red.
            size_t at = 54 + static_cast<size_t>((winH_ - 1 - y) * stride + 3 * x);
            out[at] = static_cast<char>(c.b);
            out[at + 1] = static_cast<char>(c.g);
            out[at + 2] = static_cast<char>(c.r);
        }
    WriteFile(path, out);
    return true;
}

// ---------------------------------------------------------------- RunTree

RunTree::RunTree() {
    const char *tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kovrin-e2e-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    // If it fails, root_ stays empty and the destructor has nothing to delete.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return;
    }
    root_ = buf.data();
    path_ = root_ + "/run";
    logs_ = root_ + "/logs";
    std::error_code ec;
    // The logs sit beside the run tree, not in it, so they do not mix with the files the game sees
    // in its working folder.
    fs::create_directories(logs_, ec);
    // KOVRIN_E2E_RUN_TREE may name another run tree to play in.
    const char *from = std::getenv("KOVRIN_E2E_RUN_TREE");
    // The game plays in a copy, so a test may remove or change files without touching the original
    // assets.
    fs::copy(from && *from ? from : KOVRIN_E2E_ASSETS, path_, fs::copy_options::recursive, ec);
    if (ec) ADD_FAILURE() << "cannot copy the run tree: " << ec.message();
}

RunTree::~RunTree() {
    if (root_.empty()) return;
    // After a failure the folder is the evidence, so it is kept and its place printed.
    if (::testing::Test::HasFailure()) {
        std::printf("kept the run tree and the game's output in %s\n", root_.c_str());
        return;
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void RunTree::Remove(const std::string &rel) const {
    std::error_code ec;
    // A missing name fails the test here; otherwise a test of absent files could pass without
    // having removed anything.
    ASSERT_TRUE(fs::exists(File(rel))) << rel << " is not in the run tree";
    fs::remove_all(File(rel), ec);
    ASSERT_FALSE(ec) << ec.message();
}

// ---------------------------------------------------------------- XServer

XServer::XServer(int w, int h) : w_(w), h_(h) {
    // The handler is process-wide. Xlib's default one would end the program on the first failed
    // request.
    XSetErrorHandler(IgnoreXError);
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    // Xvfb picks a free display number itself and writes it to the pipe,
    // so tests running side by side never share a server.
    std::string size = std::to_string(w) + "x" + std::to_string(h) + "x24";
    pid_ = Spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp", "-noreset"},
        "", "", "", fds[1]);
    // Xvfb now holds the sole write end, so if it dies early the read below sees end of file at
    // once instead of waiting out the 20 seconds.
    close(fds[1]);
    std::string number;
    Clock::time_point end = Clock::now() + Ms(20000);
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The time left is worked out anew for each byte, so the limit covers the whole number and
        // not each wait.
        int left = static_cast<int>(std::chrono::duration_cast<Ms>(end - Clock::now()).count());
        if (left <= 0 || poll(&p, 1, left) <= 0) break;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        ADD_FAILURE() << "Xvfb did not start (is it installed? scripts/install-deps installs it)";
        return;
    }
    name_ = ":" + number;
    dpy_ = XOpenDisplay(name_.c_str());
    if (!dpy_) ADD_FAILURE() << "cannot connect to Xvfb on " << name_;
}

XServer::~XServer() {
    // The connection is closed before the server is stopped, since Xlib treats a lost server as a
    // fatal error.
    if (dpy_) XCloseDisplay(dpy_);
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (Reap(pid_, Ms(5000)) == -1) kill(pid_, SIGKILL);
    }
}

// ---------------------------------------------------------------- Game

Game::Game(XServer &x, const RunTree &tree, const std::string &program, std::vector<std::string> args,
           const FrameGate *gate)
    : x_(x) {
    if (!x.ok()) return;
    static int runs = 0;
    // The counter gives each start its own log. Spawn truncates the file it opens, so a second
    // game under the same name would wipe the first one's output.
    logPath_ = tree.logDir() + "/game" + std::to_string(++runs) + ".log";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // The dummy audio driver: the tests need no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // An inherited driver choice could keep the game off the X display. Both changes must precede
    // Spawn, because the child inherits the environment as it stands at fork.
    unsetenv("SDL_VIDEODRIVER");
    pid_ = Spawn(argv, x.display(), tree.path(), logPath_, -1,
                 gate ? gate->Environment() : std::vector<std::string>{});
    if (pid_ <= 0) ADD_FAILURE() << "cannot start " << program;
}

Game::~Game() {
    if (pid_ > 0) {
        // The negative pid reaches the whole process group made in Spawn, including a game started
        // by the launcher. Running and WaitExit set pid_ to -1 once the process is collected, so a
        // reused pid is not hit.
        kill(-pid_, SIGKILL);
        Reap(pid_, Ms(5000));
    }
}

Window Game::WaitForWindow(Ms timeout) {
    Clock::time_point end = Clock::now() + timeout;
    while (x_.ok() && pid_ > 0) {
        win_ = FindGameWindow(x_.dpy());
        if (win_ || Clock::now() >= end) break;
        Sleep(Ms(20));
    }
    return win_;
}

Shot Game::Capture() {
    if (!x_.ok()) return Shot();
    // The first pass tries the remembered window; if that is unset, hidden or gone, the lookup at
    // the end supplies a fresh one for the second pass.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (win_) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x_.dpy(), win_, &a) && a.map_state == IsViewable) {
                XImage *img = XGetImage(x_.dpy(), win_, 0, 0, static_cast<unsigned>(a.width),
                                        static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
                if (img) {
                    // The masks come from the image, so the channel layout is not assumed. With a
                    // red mask of 0xff0000, the pixel 0x336699 gives 0x33.
                    int rs = ChannelShift(img->red_mask), gs = ChannelShift(img->green_mask),
                        bs = ChannelShift(img->blue_mask);
                    std::vector<Rgb> px(static_cast<size_t>(a.width * a.height));
                    for (int y = 0; y < a.height; ++y)
                        for (int x = 0; x < a.width; ++x) {
                            unsigned long v = XGetPixel(img, x, y);
                            px[static_cast<size_t>(y * a.width + x)] =
                                Rgb{static_cast<unsigned char>((v & img->red_mask) >> rs),
                                    static_cast<unsigned char>((v & img->green_mask) >> gs),
                                    static_cast<unsigned char>((v & img->blue_mask) >> bs)};
                        }
                    XDestroyImage(img);
                    return Shot(a.width, a.height, std::move(px));
                }
            }
        }
        win_ = FindGameWindow(x_.dpy());  // replaced or gone: look again
    }
    return Shot();
}

Shot Game::WaitFor(const std::function<bool(const Shot &)> &pred, Ms timeout) {
    Clock::time_point end = Clock::now() + timeout;
    for (;;) {
        // The capture precedes the deadline check, so the predicate gets at least one chance. On
        // timeout the result is an empty Shot, which callers recognise by ok().
        Shot s = Capture();
        if (s.ok() && pred(s)) return s;
        if (Clock::now() >= end) return Shot();
        Sleep(Ms(8));
    }
}

void Game::Focus() {
    if (!win_) win_ = FindGameWindow(x_.dpy());
    if (!win_) return;
    XSetInputFocus(x_.dpy(), win_, RevertToPointerRoot, CurrentTime);
    // xdotool uses its own connection, and the server promises no order between connections.
    // Waiting here makes sure the focus is set before the key arrives.
    XSync(x_.dpy(), False);
}

void Game::Press(const std::string &key, Ms hold) {
    KeyDown(key);
    Sleep(hold);
    KeyUp(key);
}

void Game::KeyDown(const std::string &key) {
    Focus();
    EXPECT_EQ(Run({"xdotool", "keydown", key}, x_.display()), 0) << "xdotool keydown " << key;
}

void Game::KeyUp(const std::string &key) {
    EXPECT_EQ(Run({"xdotool", "keyup", key}, x_.display()), 0) << "xdotool keyup " << key;
}

Shot Game::StepUntil(FrameGate &gate, const std::function<bool(const Shot &)> &pred, int frames) {
    for (int i = 0; i < frames; ++i) {
        // The gate moves before each capture, so the picture already on screen is not tested. A
        // gate that does not stop in time ends the search early.
        if (!gate.Step()) return Shot();
        Shot s = Capture();
        if (s.ok() && pred(s)) return s;
    }
    return Shot();
}

FrameGate::FrameGate(const RunTree &tree, std::string library)
    : path_(tree.logDir() + "/frame-gate"), library_(library) {
    int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    // Word 0 counts presented frames; word 1 is the count at which the game is to hold, with -1
    // for no hold. The file is shared with the game, which gets its path from Environment.
    const int words[2] = {0, -1};  // nothing presented yet; not held
    if (fd < 0 || write(fd, words, sizeof words) != static_cast<ssize_t>(sizeof words)) {
        ADD_FAILURE() << "cannot write " << path_;
        if (fd >= 0) close(fd);
        return;
    }
    void *map = mmap(nullptr, sizeof words, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // The mapping stays valid after the descriptor is closed.
    close(fd);
    if (map == MAP_FAILED) {
        ADD_FAILURE() << "cannot map " << path_;
        return;
    }
    words_ = static_cast<int *>(map);
}

FrameGate::~FrameGate() {
    if (words_) munmap(words_, 2 * sizeof(int));
}

std::vector<std::string> FrameGate::Environment() const {
    // A game built with AddressSanitizer wants its runtime loaded first.
    const char *asan = std::getenv("ASAN_OPTIONS");
    // Options the caller already set are kept, with a colon between them and the one added here.
    std::string asanOptions = asan && *asan ? std::string(asan) + ":" : "";
    return {"LD_PRELOAD=" + library_.path(), "KOVRIN_E2E_GATE=" + path_,
            "ASAN_OPTIONS=" + asanOptions + "verify_asan_link_order=0"};
}

bool FrameGate::WaitStopped(Ms timeout) {
    Clock::time_point end = Clock::now() + timeout;
    // With word 1 at -1 this returns at once, as the count is never below it. words_ must be
    // mapped; Step checks that first.
    while (__atomic_load_n(&words_[0], __ATOMIC_SEQ_CST) < __atomic_load_n(&words_[1], __ATOMIC_SEQ_CST)) {
        if (Clock::now() >= end) return false;
        Sleep(Ms(1));
    }
    return true;
}

bool FrameGate::Step(Ms timeout) {
    if (!words_) return false;
    // The new limit is one above the current count: after 7 frames it becomes 8, and the wait ends
    // when the count reaches 8. Call it while the game is held, or several frames may already have
    // passed.
    __atomic_store_n(&words_[1], __atomic_load_n(&words_[0], __ATOMIC_SEQ_CST) + 1, __ATOMIC_SEQ_CST);
    return WaitStopped(timeout);
}

void FrameGate::Release() {
    if (words_) __atomic_store_n(&words_[1], -1, __ATOMIC_SEQ_CST);
}

int FrameGate::Presented() const { return words_ ? __atomic_load_n(&words_[0], __ATOMIC_SEQ_CST) : 0; }

bool FrameGate::WaitPresented(int frames, Ms timeout) {
    Clock::time_point end = Clock::now() + timeout;
    while (Presented() < frames) {
        // Without a mapping Presented stays at 0, so waiting would be pointless.
        if (!words_ || Clock::now() >= end) return false;
        Sleep(Ms(20));
    }
    return true;
}

void Game::RequestClose() {
    if (!win_) win_ = FindGameWindow(x_.dpy());
    ASSERT_NE(win_, 0u) << "no window to close";
    Display *d = x_.dpy();
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = win_;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    // This is the message a window manager sends for its close button. It asks the program to
    // close, so its own shutdown code can run, unlike a kill.
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, win_, False, NoEventMask, &e);
    XSync(d, False);
}

void Game::Signal(int sig) {
    // The check matters beyond the message: kill with a pid of -1 would signal every process the
    // user is allowed to signal.
    ASSERT_GT(pid_, 0) << "the game is not running";
    kill(pid_, sig);
}

PointerFlood::PointerFlood(XServer &x, Window win) {
    const std::string display = x.display();
    // The thread opens its own connection because the one in XServer is used by the test thread.
    // display and win are captured by value, as the constructor's arguments are gone while the
    // thread runs.
    thread_ = std::thread([this, display, win] {
        Display *d = XOpenDisplay(display.c_str());
        if (d == nullptr) return;
        for (long i = 0; !stop_; i++) {
            // Each position differs from the last, so the pointer really moves: i = 300 gives x =
            // 10 and y = 90, relative to the window's corner.
            XWarpPointer(d, None, win, 0, 0, 0, 0, static_cast<int>(10 + i % 300),
                         static_cast<int>(10 + i % 220));
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        XCloseDisplay(d);
    });
}

PointerFlood::~PointerFlood() {
    // The flag must be set before join, or the loop would not end.
    stop_ = true;
    thread_.join();
}

bool Game::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    // waitpid hands out the status once, so it is stored for a later WaitExit.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
}

int Game::WaitExit(Ms timeout) {
    if (pid_ <= 0) return exitStatus_;
    exitStatus_ = Reap(pid_, timeout);
    pid_ = -1;
    return exitStatus_;
}

std::string Game::Log() const { return ReadFile(logPath_); }

// ---------------------------------------------------------------- window manager

WindowManagerStandIn::WindowManagerStandIn(XServer &x) : x_(x) {
    if (!x.ok()) return;
    // Window state requests are sent to the root with this mask, so selecting it is enough to
    // receive them.
    XSelectInput(x.dpy(), DefaultRootWindow(x.dpy()), SubstructureNotifyMask);
    XSync(x.dpy(), False);
}

void WindowManagerStandIn::Poll() {
    if (!x_.ok()) return;
    Display *d = x_.dpy();
    Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    // The round trip brings in events the server has already queued; XPending then drains them
    // without blocking.
    XSync(d, False);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != ClientMessage || e.xclient.message_type != state) continue;
        const long *l = e.xclient.data.l;
        bool add = l[0] == 1;  // _NET_WM_STATE_ADD
        // One request may name two properties, so both slots are checked.
        if (!add || (static_cast<Atom>(l[1]) != full && static_cast<Atom>(l[2]) != full)) continue;
        fullscreenRequested_ = true;
        Window w = e.xclient.window;
        XChangeProperty(d, w, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char *>(&full),
                        1);
        XMoveResizeWindow(d, w, 0, 0, static_cast<unsigned>(x_.w()), static_cast<unsigned>(x_.h()));
        XSync(d, False);
    }
}

// ---------------------------------------------------------------- files

int Run(const std::vector<std::string> &argv, const std::string &display) {
    // Output is discarded. A program that cannot be started gives 127, and one still running after
    // 10 seconds is killed and gives -1.
    pid_t pid = Spawn(argv, display, "", "");
    return pid > 0 ? Reap(pid, Ms(10000)) : -1;
}

std::string ReadFile(const std::string &path) {
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string &path) { return fs::exists(path); }

int Word(const std::string &bytes, int i) {
    if (bytes.size() < static_cast<size_t>(4 * i + 4)) return 0;
    unsigned v = 0;
    // Reads a little-endian word from its highest byte down: the bytes 1, 2, 0, 0 give 513. A word
    // that is not wholly inside the string gives 0.
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[4 * i + k]);
    return static_cast<int>(v);
}

// The inverse of Word: -1 becomes four 0xff bytes and reads back as -1. bytes must already hold 4
// * i + 4 bytes, since nothing is grown here.
void SetWord(std::string &bytes, int i, int value) {
    unsigned v = static_cast<unsigned>(value);
    for (int k = 0; k < 4; ++k) bytes[4 * i + k] = static_cast<char>(v >> (8 * k));
}

}  // namespace e2e

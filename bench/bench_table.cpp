// bench_table.cpp - the one benchmark command: runs the game benchmark and
// the bare loop side by side and prints one table (Markdown) of
//   - CPU microseconds per frame, the best of five runs each;
//   - instructions per frame, counted by callgrind (when valgrind is found);
//   - the peak of resident memory by the end of each stretch;
//   each beside the bare loop's figure and as a ratio to it;
//   - start-up to the first presented frame of the real program against
//     the bare loop, in a real window (Xvfb), the median of several starts;
//   - the pacing of the real program and of the bare loop on a real clock,
//     both running at once in that window: mean, median, 99th percentile and
//     longest frame period over the play, and the drift against 16 ms a
//     frame.
// Figures only: nothing here passes or fails on a time.
//
//   kovrin_bench [--quick]
//
// --quick shortens every run (a part of the play, few starts) so that the
// whole table prints in a minute or two.
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "play_plan.h"
#include "support/preload.h"

namespace fs = std::filesystem;

namespace {

bool g_quick = false;
std::string g_runTree;  // the copy of the run tree every program runs in
std::string g_work;     // scratch files

// ---------------------------------------------------------------------------
// Running programs

struct Child {
    std::vector<std::string> argv;
    std::vector<std::string> env;  // NAME=value added to ours
    std::string out;               // file for standard output ("" nowhere)
};

long long NowNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

pid_t Start(const Child &c, int keepFd = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(g_runTree.c_str()) != 0) _exit(126);
    for (const std::string &e : c.env) putenv(const_cast<char *>(e.c_str()));
    int out = open(c.out.empty() ? "/dev/null" : c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((g_work + "/stderr.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(out, 1);
    dup2(err, 2);
    dup2(in, 0);
    for (int fd = 3; fd < 256; fd++) {
        if (fd != keepFd) close(fd);
    }
    std::vector<char *> args;
    for (const std::string &a : c.argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Exit status (-1 when killed by a signal) and the peak resident KB.
int Wait(pid_t pid, long *maxRssKb = nullptr) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    if (maxRssKb != nullptr) *maxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Run(const Child &c, long *maxRssKb = nullptr) { return Wait(Start(c), maxRssKb); }

std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Searches PATH, as the shell would.
std::string Which(const std::string &name) {
    const char *path = getenv("PATH");
    std::stringstream ss(path != nullptr ? path : "");
    for (std::string dir; std::getline(ss, dir, ':');) {
        const std::string file = dir + "/" + name;
        if (access(file.c_str(), X_OK) == 0) return file;
    }
    return "";
}

// Each run starts from the run tree as shipped: no settings, no saves.
void ClearSaves() {
    for (const char *dir : {"save", "replay/0"}) {
        for (auto &entry : fs::directory_iterator(g_runTree + "/" + dir)) {
            if (entry.path().filename() != ".keep") fs::remove_all(entry.path());
        }
    }
}

// ---------------------------------------------------------------------------
// Stretches of frames, as the benchmark programs print them (measure.h)

struct Stretch {
    int frames = 0;
    double cpuUs = -1;         // per frame, the best run
    long peakKb = -1;          // the least of the runs
    double instructions = -1;  // per frame
};

using Stretches = std::map<std::string, Stretch>;

void TakePhases(const std::string &text, Stretches &into) {
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) {
        char name[64];
        int frames;
        long long cpu;
        long kb;
        if (sscanf(line.c_str(), "phase %63s %d %lld %ld", name, &frames, &cpu, &kb) != 4 || frames <= 0)
            continue;
        Stretch &s = into[name];
        const double us = static_cast<double>(cpu) / 1000.0 / frames;
        s.frames = frames;
        if (s.cpuUs < 0 || us < s.cpuUs) s.cpuUs = us;
        if (s.peakKb < 0 || kb < s.peakKb) s.peakKb = kb;
    }
}

// Reads the dumps callgrind wrote for `prefix`: each names its stretch and
// frames ("name|frames") and sums its instructions.
void TakeCallgrind(const std::string &prefix, Stretches &into) {
    const fs::path dir = fs::path(prefix).parent_path();
    const std::string stem = fs::path(prefix).filename().string();
    for (auto &entry : fs::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(stem, 0) != 0) continue;
        std::ifstream in(entry.path());
        std::string name;
        int frames = 0;
        double total = -1;
        for (std::string line; std::getline(in, line);) {
            const std::string trigger = "desc: Trigger: Client Request: ";
            if (line.rfind(trigger, 0) == 0) {
                const std::string what = line.substr(trigger.size());
                const size_t bar = what.find('|');
                if (bar != std::string::npos) {
                    name = what.substr(0, bar);
                    frames = atoi(what.c_str() + bar + 1);
                }
            } else if (line.rfind("summary:", 0) == 0) {
                total = atof(line.c_str() + 8);
            }
        }
        if (!name.empty() && frames > 0 && total >= 0) into[name].instructions = total / frames;
    }
}

// ---------------------------------------------------------------------------
// A real window: a private X server

struct XServer {
    pid_t pid = -1;
    std::string display;
    XServer() {
        if (Which("Xvfb").empty()) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = Start({{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten",
                      "tcp", "-noreset"},
                     {},
                     ""},
                    fds[1]);
        close(fds[1]);
        std::string number;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            char c;
            if (poll(&p, 1, 20000) <= 0 || read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) display = ":" + number;
    }
    ~XServer() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        Wait(pid);
    }
};

// The flip times a probed run wrote, in nanoseconds.
std::vector<long long> ReadTimes(const std::string &path) {
    std::vector<long long> times;
    std::ifstream in(path);
    for (long long t; in >> t;) times.push_back(t);
    return times;
}

Child Probed(const std::vector<std::string> &argv, const XServer &x, int flips, const std::string &holdZ,
             const std::string &out) {
    static const PreloadCopy probe(KOVRIN_PROBE);
    return {
        argv,
        {"DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy", "LD_PRELOAD=" + probe.path(),
         "KOVRIN_PROBE_OUT=" + out, "KOVRIN_PROBE_FLIPS=" + std::to_string(flips), "KOVRIN_PROBE_Z=" + holdZ},
        ""};
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Pacing {
    double mean = -1, p50 = -1, p99 = -1, max = -1, driftMs = 0;
};

// Frame periods between flips first and first + count.
Pacing PacingOf(const std::vector<long long> &times, int first, int count) {
    Pacing p;
    if (static_cast<int>(times.size()) < first + count + 1) return p;
    std::vector<double> periods;
    for (int i = first + 1; i <= first + count; i++)
        periods.push_back(static_cast<double>(times[i] - times[i - 1]) / 1e6);
    const double total = static_cast<double>(times[first + count] - times[first]) / 1e6;
    p.mean = total / count;
    p.driftMs = total - 16.0 * count;
    std::sort(periods.begin(), periods.end());
    p.p50 = periods[periods.size() / 2];
    p.p99 = periods[std::min(periods.size() - 1,
                             static_cast<size_t>(std::ceil(static_cast<double>(periods.size()) * 0.99)) - 1)];
    p.max = periods.back();
    return p;
}

// ---------------------------------------------------------------------------
// The table

std::string Fixed(double v, int decimals) {
    if (v < 0) return "-";
    char s[64];
    snprintf(s, sizeof s, "%.*f", decimals, v);
    return s;
}

std::string Grouped(double v) {
    if (v < 0) return "-";
    std::string digits = std::to_string(static_cast<long long>(std::llround(v)));
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string Ratio(double a, double b) { return a < 0 || b <= 0 ? "-" : Fixed(a / b, 2); }

std::string Mb(long kb) { return kb < 0 ? "-" : Fixed(static_cast<double>(kb) / 1024.0, 1) + " MB"; }

std::string Machine() {
    std::string cpu = "unknown processor";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    }
    long memKb = 0;
    std::ifstream mem("/proc/meminfo");
    for (std::string line; std::getline(mem, line);) {
        if (line.rfind("MemTotal:", 0) == 0) memKb = atol(line.c_str() + 9);
    }
    utsname u{};
    uname(&u);
    const SDL_version *sdl = SDL_Linked_Version();
    char text[512];
    snprintf(text, sizeof text, "%s, %ld cores, %.0f GiB, %s %s; SDL %d.%d.%d; built %s with %s", cpu.c_str(),
             sysconf(_SC_NPROCESSORS_ONLN), static_cast<double>(memKb) / 1048576.0, u.sysname, u.release,
             sdl->major, sdl->minor, sdl->patch, KOVRIN_BUILD_TYPE, __VERSION__);
    return text;
}

void Print(const Stretches &game, const Stretch &bare, const std::vector<std::string> &order, bool counted,
           double startGame, double startBare, int starts, const Pacing &pg, const Pacing &pb, int paced,
           bool window) {
    char date[32];
    const time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y-%m-%d", gmtime(&now));
    printf("kovrin frame benchmark%s, %s\n", g_quick ? " (quick run)" : "", date);
    printf("%s\n\n", Machine().c_str());
    printf(
        "| stretch | frames | CPU us/frame | x bare | instructions/frame | x bare | peak memory | x bare "
        "|\n");
    printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
    printf("| bare loop | %d | %s | 1.00 | %s | 1.00 | %s | 1.00 |\n", bare.frames,
           Fixed(bare.cpuUs, 1).c_str(), Grouped(bare.instructions).c_str(), Mb(bare.peakKb).c_str());
    for (const std::string &name : order) {
        auto it = game.find(name);
        if (it == game.end()) continue;
        const Stretch &s = it->second;
        std::string label = name;
        if (name == "play") label = "play, a hit after every cue";
        if (name.rfind("zoom-", 0) == 0) label = "play at zoom " + name.substr(5);
        printf("| %s | %d | %s | %s | %s | %s | %s | %s |\n", label.c_str(), s.frames,
               Fixed(s.cpuUs, 1).c_str(), Ratio(s.cpuUs, bare.cpuUs).c_str(), Grouped(s.instructions).c_str(),
               Ratio(s.instructions, bare.instructions).c_str(), Mb(s.peakKb).c_str(),
               Ratio(static_cast<double>(s.peakKb), static_cast<double>(bare.peakKb)).c_str());
    }
    if (!counted) printf("\n(instructions: no valgrind, or the benchmark was built without its headers)\n");

    // The zoom against a plain play frame, and every factor against zoom 2.
    auto cost = [&](const std::string &name) {
        auto it = game.find(name);
        if (it == game.end()) return -1.0;
        return counted ? it->second.instructions : it->second.cpuUs;
    };
    std::string dearest;
    for (const std::string &name : order) {
        if (name.rfind("zoom-", 0) == 0 && name != "zoom-2" &&
            (dearest.empty() || cost(name) > cost(dearest)))
            dearest = name;
    }
    printf("\nzoom 2 costs %s x a play frame; the dearest other factor (%s) %s x zoom 2 (%s)\n",
           Ratio(cost("zoom-2"), cost("play")).c_str(), dearest.empty() ? "-" : dearest.substr(5).c_str(),
           Ratio(cost(dearest), cost("zoom-2")).c_str(), counted ? "instructions" : "CPU time");

    if (!window) {
        printf("\n(start-up and pacing: no Xvfb found)\n");
        return;
    }
    printf("\n| start-up to the first presented frame (Xvfb, median of %d) | game | bare loop | x bare |\n",
           starts);
    printf("|---|---:|---:|---:|\n");
    printf("| milliseconds | %s | %s | %s |\n", Fixed(startGame, 1).c_str(), Fixed(startBare, 1).c_str(),
           Ratio(startGame, startBare).c_str());
    printf(
        "\n| pacing on a real clock (Xvfb, both at once, %d play frames) | mean | p50 | p99 | max | drift "
        "against %d x 16 "
        "ms |\n",
        paced, paced);
    printf("|---|---:|---:|---:|---:|---:|\n");
    auto row = [](const char *who, const Pacing &p) {
        printf("| %s | %s ms | %s ms | %s ms | %s ms | %s%s ms |\n", who, Fixed(p.mean, 3).c_str(),
               Fixed(p.p50, 3).c_str(), Fixed(p.p99, 3).c_str(), Fixed(p.max, 3).c_str(),
               p.mean < 0 ? "" : (p.driftMs >= 0 ? "+" : ""),
               p.mean < 0 ? "-" : Fixed(std::fabs(p.driftMs), 0).c_str());
    };
    row("game", pg);
    row("bare loop", pb);
    printf("\nmean period: game %s x the bare loop's\n", Ratio(pg.mean, pb.mean).c_str());
    fflush(stdout);
}

bool CopyRunTree() {
    const char *tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kovrin-bench-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) return false;
    g_work = tmpl;
    g_runTree = g_work + "/run";
    std::error_code ec;
    fs::copy(KOVRIN_ASSETS_DIR, g_runTree, fs::copy_options::recursive, ec);
    if (ec) return false;
    for (const char *dir : {"save", "replay/0"}) fs::create_directories(g_runTree + "/" + dir);
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    g_quick = argc > 1 && strcmp(argv[1], "--quick") == 0;
    if (!CopyRunTree()) {
        fprintf(stderr, "kovrin_bench: cannot copy the run tree\n");
        return 1;
    }
    const std::vector<std::string> gameArgs = g_quick ? std::vector<std::string>{KOVRIN_BENCH_GAME, "--quick"}
                                                      : std::vector<std::string>{KOVRIN_BENCH_GAME};
    const int bareFrames = g_quick ? 300 : 1200;
    const std::vector<std::string> bareArgs = {KOVRIN_BARE, "--measure", std::to_string(bareFrames)};

    // CPU time and memory: each side three times, turn about.
    Stretches game, bareRuns;
    const int reps = g_quick ? 1 : 5;
    for (int i = 0; i < reps; i++) {
        fprintf(stderr, "kovrin_bench: timing, run %d of %d\n", i + 1, reps);
        ClearSaves();
        const std::string out = g_work + "/phases.txt";
        if (Run({gameArgs, {}, out}) != 0) fprintf(stderr, "kovrin_bench: the game benchmark failed\n");
        TakePhases(ReadAll(out), game);
        if (Run({bareArgs, {}, out}) != 0) fprintf(stderr, "kovrin_bench: the bare loop failed\n");
        TakePhases(ReadAll(out), bareRuns);
    }

    // Instructions: one run each under callgrind (the counts repeat exactly).
    // The stretches are told apart by callgrind's client requests, which
    // the programs have only when valgrind's headers were there to build them.
    const std::string valgrind = KOVRIN_HAVE_CALLGRIND ? Which("valgrind") : "";
    if (!valgrind.empty()) {
        fprintf(stderr, "kovrin_bench: counting instructions under callgrind\n");
        for (const auto &[stem, args] : {std::make_pair(std::string("game.cg"), gameArgs),
                                         std::make_pair(std::string("bare.cg"), bareArgs)}) {
            ClearSaves();
            std::vector<std::string> cmd = {valgrind, "--tool=callgrind",
                                            "--callgrind-out-file=" + g_work + "/" + stem};
            cmd.insert(cmd.end(), args.begin(), args.end());
            if (Run({cmd, {}, ""}) != 0)
                fprintf(stderr, "kovrin_bench: %s under callgrind failed\n", args[0].c_str());
            TakeCallgrind(g_work + "/" + stem, stem == "game.cg" ? game : bareRuns);
        }
    }

    // Start-up and pacing of the real program, in a real window.
    XServer x;
    const int starts = g_quick ? 3 : 9;
    const int paced = g_quick ? 600 : 3600;
    std::vector<double> startGame, startBare;
    Pacing pg, pb;
    if (!x.display.empty()) {
        fprintf(stderr, "kovrin_bench: start-up, %d starts each\n", starts);
        const std::string times = g_work + "/flips.txt";
        for (int i = 0; i < starts; i++) {
            for (int side = 0; side < 2; side++) {
                ClearSaves();
                const long long t0 = NowNs();
                const Child c = side == 0 ? Probed({KOVRIN_GAME}, x, 1, "", times)
                                          : Probed({KOVRIN_BARE, "--paced", "100"}, x, 1, "", times);
                Run(c);
                const std::vector<long long> t = ReadTimes(times);
                if (!t.empty())
                    (side == 0 ? startGame : startBare).push_back(static_cast<double>(t[0] - t0) / 1e6);
            }
        }
        // The game: Z in logo frame 5 and title frame 2 (frames 5 and 9)
        // starts a play; its frame p is presented by flip 12 + p. In the
        // stage the input is read after the flip, so a push acting in play
        // frame p is held at flip count 12 + p.
        fprintf(stderr, "kovrin_bench: pacing, %d frames each\n", paced);
        std::string holdZ = "5,9";
        for (int p : bench::HitEveryCue(paced)) holdZ += "," + std::to_string(12 + p);
        // Both at once, so that whatever else the machine does falls on
        // both alike.
        ClearSaves();
        const std::string bareTimes = g_work + "/flips-bare.txt";
        const pid_t gamePid = Start(Probed({KOVRIN_GAME}, x, 12 + paced + 1, holdZ, times));
        const pid_t barePid = Start(
            Probed({KOVRIN_BARE, "--paced", std::to_string(paced + 100)}, x, 12 + paced + 1, "", bareTimes));
        Wait(gamePid);
        Wait(barePid);
        pg = PacingOf(ReadTimes(times), 12, paced);
        pb = PacingOf(ReadTimes(bareTimes), 12, paced);
    }

    const std::vector<std::string> order = {"logo",   "title",  "play",     "results",  "zoom-2",
                                            "zoom-3", "zoom-7", "zoom-204", "zoom-319", "zoom-2147483647"};
    Print(game, bareRuns["bare"], order, !valgrind.empty(), Median(startGame), Median(startBare), starts, pg,
          pb, paced, !x.display.empty());
    std::error_code ec;
    fs::remove_all(g_work, ec);
    return 0;
}

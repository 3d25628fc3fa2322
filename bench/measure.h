// measure.h - what the benchmark programs measure about themselves: CPU
// time, the peak of resident memory, and (under callgrind) the instructions
// of a stretch of frames. A stretch ends with a line on standard output,
//
//   phase <name> <frames> <cpu nanoseconds> <peak resident KB>
//
// and, under callgrind, a dump of its counts named "<name>|<frames>". The
// table (bench_table.cpp) reads both.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#if KOVRIN_HAVE_CALLGRIND
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

namespace bench {

inline long long CpuNanos() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// VmHWM: the most resident memory the process has had so far.
inline long PeakResidentKb() {
    FILE *f = fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) kb = atol(line + 6);
    }
    fclose(f);
    return kb;
}

// One measured stretch of frames at a time.
class Stretch {
   public:
    void Start(const char *name) {
        std::snprintf(name_, sizeof name_, "%s", name);
        frames_ = 0;
        CALLGRIND_ZERO_STATS;
        cpu_ = CpuNanos();
    }
    void Frame() { frames_++; }
    bool Running() const { return name_[0] != '\0'; }
    void Stop() {
        if (!Running()) return;
        const long long cpu = CpuNanos() - cpu_;
        char dump[96];
        std::snprintf(dump, sizeof dump, "%s|%d", name_, frames_);
        CALLGRIND_DUMP_STATS_AT(dump);
        std::printf("phase %s %d %lld %ld\n", name_, frames_, cpu, PeakResidentKb());
        std::fflush(stdout);
        name_[0] = '\0';
    }

   private:
    char name_[64] = "";
    int frames_ = 0;
    long long cpu_ = 0;
};

}  // namespace bench

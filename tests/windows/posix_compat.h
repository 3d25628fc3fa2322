// posix_compat.h - the few POSIX calls the test harness and the frame
// recorder make, for their Windows builds (MinGW-w64's C library lacks
// them), and main kept as main. Given to every test source of the Windows
// build with -include.
#ifndef KOVRIN_POSIX_COMPAT_H
#define KOVRIN_POSIX_COMPAT_H

#ifdef _WIN32
// The test programs are console programs with a main of their own, next to
// the game's SDL_main: SDL's renaming of main (its compile flag and
// SDL_main.h) stays out.
#undef main
#define _SDL_main_h

#include <direct.h>
#include <io.h>
#include <process.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#ifndef SIGKILL
#define SIGKILL 9
#endif

// Makes a folder of a fresh name from a template ending in XXXXXX, as
// POSIX's mkdtemp; nullptr when none could be made.
inline char *mkdtemp(char *pattern) {
    const size_t n = std::strlen(pattern);
    if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) return nullptr;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; attempt++) {
        unsigned value =
            static_cast<unsigned>(_getpid()) * 7919u + ++counter * 104729u + static_cast<unsigned>(attempt);
        for (size_t i = n - 6; i < n; i++) {
            pattern[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[value % 36];
            value /= 36;
        }
        if (_mkdir(pattern) == 0) return pattern;
    }
    return nullptr;
}

// A kill of the process itself ends it at once, without flushing or
// running anything further, as SIGKILL would.
inline int kill(int pid, int sig) {
    if (pid != _getpid()) return -1;
    _exit(128 + sig);
}

inline int fsync(int fd) { return _commit(fd); }

// setenv as POSIX has it, on the C library's own environment.
inline int setenv(const char *name, const char *value, int overwrite) {
    if (!overwrite && std::getenv(name) != nullptr) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
#endif
#endif

// posix_rename.cpp - rename for the Windows builds of the test harness and
// the frame recorder, whose stand-in seams replace files with rename: on
// Windows it refuses a target that exists, POSIX's replaces it. Linked
// with -Wl,--wrap=rename.
#include <windows.h>

#include <cstdio>

extern "C" int __wrap_rename(const char *from, const char *to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

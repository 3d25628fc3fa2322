// sys_windows.cpp - the seam of sys.h on Windows, and what the program sets
// up there before the game starts.
//
// A player unzips the game and starts kovrin.exe from wherever it lies, so
// the program works in its own folder: pictures and sounds are read from
// there and the records are kept there, as the Linux launcher arranges in
// the player's folder. Saves are flushed through to the disk and replace
// the old file in one step, also where it exists (which a plain rename
// refuses on Windows).
#include "platform/sdl_queue.h"
#include "platform/sys.h"
#include "platform/video_shown.h"

#include <io.h>
#include <windows.h>

namespace {

// Runs before SDL's entry code calls the game's SDL_main.
struct ProgramSetUp {
    ProgramSetUp() {
        wchar_t path[MAX_PATH + 1];
        const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
        if (n == 0 || n > MAX_PATH) return;
        wchar_t *slash = wcsrchr(path, L'\\');
        if (slash == nullptr) return;
        *slash = L'\0';
        SetCurrentDirectoryW(path);
    }
} programSetUp;

// A path of the game (UTF-8, relative) as Windows' own strings; false when
// it does not fit.
bool Wide(const char *path, wchar_t *out, int size) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, size) > 0;
}

}  // namespace

// The classic SDL 1.2 takes its dummy video only by name; the same rule
// holds should another SDL stand in for it.
int SysVideoShown() { return VideoDriverShown(); }

Uint32 SysGetTicks() { return SDL_GetTicks(); }

void SysDelay(Uint32 ms) { SDL_Delay(ms); }

int SysPollEvent(SDL_Event *event) { return TakeEveryQueuedEvent(event); }

Uint8 *SysGetKeyState() { return SDL_GetKeyState(nullptr); }

size_t SysWrite(const void *data, size_t size, FILE *file) { return fwrite(data, 1, size, file); }

int SysFlushFile(FILE *file) {
    if (fflush(file) != 0) return -1;
    // FlushFileBuffers on the file's handle: its bytes are on the disk.
    return _commit(_fileno(file)) == 0 ? 0 : -1;
}

int SysReplaceFile(const char *from, const char *to) {
    wchar_t wideFrom[MAX_PATH], wideTo[MAX_PATH];
    if (!Wide(from, wideFrom, MAX_PATH) || !Wide(to, wideTo, MAX_PATH)) return -1;
    // WRITE_THROUGH: the call returns once the new name is on the disk.
    return MoveFileExW(wideFrom, wideTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}

// Each file is flushed on its own (SysFlushFile); there is nothing else to
// write out.
void SysSync() {}

// Only the handheld hands over to a menu.
void SysExecMenu() {}

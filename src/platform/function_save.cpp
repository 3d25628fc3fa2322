// function_save.cpp - the settings-and-records record, its defaults, the save
// files and the key lookup in "debug.txt".
//
// Every record on disk is a raw image of signed 32-bit little-endian words
// with no header. The bytes are packed and unpacked by hand, so the files
// look the same whatever the host's byte order and the two programs read
// each other's files.
//
// Every save replaces its file in one step: the bytes go to "<target>.tmp"
// in the same directory, which is flushed to the disk and then renamed over
// the target. A full disk or a kill halfway through a save thus never leaves
// a short or mixed file behind: the old file stays as it was until the new
// one is complete.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/function.h"
#include "platform/sys.h"
#include "platform/variant.h"

int gameflag[GAMEFLAG_MAX];
int gameflag2[GAMEFLAG_MAX];
int g_DebugDisp;
int g_DebugStageProduction;

namespace {

constexpr int kRecordBytes = GAMEFLAG_MAX * 4;

// The handheld's SD card is flushed after each file; the desktop leaves that
// to the system.
void SyncFiles() {
    if (kSyncFiles) SysSync();
}

// Puts n bytes of a little-endian image into words. A partial last word
// takes only the bytes the image has; its other bytes keep their value.
void UnpackBytes(const unsigned char *bytes, int n, int *words) {
    for (int k = 0; k < n; ++k) {
        unsigned int w = static_cast<unsigned int>(words[k / 4]);
        int shift = 8 * (k % 4);
        w = (w & ~(0xFFu << shift)) | (static_cast<unsigned int>(bytes[k]) << shift);
        words[k / 4] = static_cast<int>(w);
    }
}

// Writes n bytes to path through a temporary file in the same directory
// that is renamed over path once it is complete and on the disk. 0, or -1
// with path untouched and no temporary file left.
int WriteFileAtomic(const char *path, const void *data, size_t n) {
    std::string tmp = std::string(path) + ".tmp";
    FILE *file = std::fopen(tmp.c_str(), "wb");
    if (file == nullptr) return -1;

    bool ok = SysWrite(data, n, file) == n;
    ok = ok && SysFlushFile(file) == 0;
    ok = (std::fclose(file) == 0) && ok;
    ok = ok && SysReplaceFile(tmp.c_str(), path) == 0;
    if (!ok) std::remove(tmp.c_str());
    SyncFiles();
    return ok ? 0 : -1;
}

int SaveRecord(const char *path, const int *record) {
    unsigned char bytes[kRecordBytes];
    PackWords(record, GAMEFLAG_MAX, bytes);
    return WriteFileAtomic(path, bytes, sizeof bytes);
}

// The record a first start begins with: every word zero but those listed.
void StoreDefaults(int *record) {
    std::memset(record, 0, kRecordBytes);
    for (int i = 0; i < 12; ++i) record[GF_KEY_UP + i] = kDefaultKeys[i];
    record[GF_VOLUME] = 128;
    record[GF_NEW_GAME] = 1;
    record[GF_STAGE_OVER] = 1;
    record[GF_ENDING_OPEN] = 0;
    record[GF_RESERVED_111] = 59;
    record[GF_RESERVED_112] = 59;
    record[GF_RESERVED_113] = 99;
    record[GF_STAGE_NO] = 1;
    record[GF_RESERVED_121] = 1;
    record[GF_RESUME_STAGE] = -1;
    record[GF_RESERVED_TIME] = 1595959;  // 59:59:59
    record[GF_RESERVED_COUNT] = 999;
    for (int i = 0; i < 100; ++i) {
        record[GF_BEST_TIME + i] = 1105959;  // 10:59:59
        record[GF_BEST_VALUE + i] = 99;
        record[GF_STAGE_MARK + i] = 0;
    }
}

// Lays up to 4096 bytes of the file over the record and tells how many it
// had. 0, or -1 when the file cannot be opened (the record is untouched).
int ReadRecord(const char *path, int *record, size_t *length) {
    *length = 0;
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr) return -1;
    unsigned char bytes[kRecordBytes];
    *length = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    UnpackBytes(bytes, static_cast<int>(*length), record);
    SyncFiles();
    return 0;
}

}  // namespace

void ResetGameFlag() { std::memset(gameflag, 0, sizeof gameflag); }

void ResetGameFlag2() { std::memset(gameflag2, 0, sizeof gameflag2); }

int LoadGameFlag(const char *path) {
    size_t length = 0;
    return ReadRecord(path, gameflag, &length);
}

void PackWords(const int *words, int count, unsigned char *bytes) {
    for (int i = 0; i < count; ++i) {
        unsigned int w = static_cast<unsigned int>(words[i]);
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(w >> (8 * b));
    }
}

int SaveGameFlag(const char *path) { return SaveRecord(path, gameflag); }

int SaveGameFlag2(const char *path) { return SaveRecord(path, gameflag2); }

int SaveFile(const char *path, const void *buffer, int n) {
    return WriteFileAtomic(path, buffer, static_cast<size_t>(n));
}

// Lines longer than the buffer are read in pieces, each piece taken as a
// line of its own. The number is the run of digits right after the first
// '=' of the first line that mentions key; a number too large for an int
// gives INT_MAX rather than wrapping around.
int GetConfig(const char *path, const char *key) {
    FILE *file = std::fopen(path, "r");
    int result = 0;
    if (file != nullptr) {
        char line[256];
        while (std::fgets(line, sizeof line, file) != nullptr) {
            if (std::strstr(line, key) == nullptr) continue;
            const char *p = std::strchr(line, '=');
            if (p != nullptr) {
                for (++p; *p >= '0' && *p <= '9'; ++p) {
                    int digit = *p - '0';
                    result = result > (INT_MAX - digit) / 10 ? INT_MAX : result * 10 + digit;
                }
            }
            break;
        }
        std::fclose(file);
    }
    SyncFiles();
    return result;
}

// The file is laid over the defaults, not over zeros. A whole record loads
// exactly as it was written; an empty or cut-off one (a power cut on a
// memory card can leave one) keeps the defaults for the words it lacks, so
// the game stays playable and the next save mends the file. Zeros there
// would mean silence, every direction and the action key folded onto Up and
// a best value no play can beat, saved back for good. A word cut in the
// middle counts as missing.
void main_init_config() {
    static int defaults[GAMEFLAG_MAX];
    StoreDefaults(defaults);
    std::memcpy(gameflag, defaults, sizeof gameflag);
    size_t length = 0;
    if (ReadRecord("save/config", gameflag, &length) == 0 && length % 4 != 0)
        gameflag[length / 4] = defaults[length / 4];
    gameflag[GF_RESERVED_121] = 50;
    gameflag[GF_ENDING_OPEN] = 1;
    g_DebugDisp = GetConfig("debug.txt", "DebugDisp");
    g_DebugStageProduction = GetConfig("debug.txt", "DebugStageProduction");
}

// getconfig_fuzz.cpp - libFuzzer target: GetConfig on any text.
//
// The first byte picks the key: one of the two the game looks up, or one of
// up to eight bytes taken from the input. The rest is written as the text
// file. The value GetConfig reads is compared with a reading of the rule
// made here on the bytes themselves:
//   - the text is cut into pieces as a 256-byte line buffer reads it: each
//     piece ends after a newline or after 255 bytes, whichever comes first;
//   - a piece is seen up to its first NUL byte, as any C string is;
//   - the first piece that holds the key decides: after its first '=' a run
//     of decimal digits is the number, held at INT_MAX when larger; no '='
//     or no digit right after it gives 0;
//   - no piece with the key, or no file, gives 0.
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/function.h"

namespace {

std::string g_path;

void RemoveFile() { std::remove(g_path.c_str()); }

long long Expected(const std::string &text, const std::string &key) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && end - pos < 255) {
            if (text[end++] == '\n') break;
        }
        std::string piece = text.substr(pos, end - pos);
        pos = end;
        piece = piece.substr(0, piece.find('\0'));
        if (piece.find(key) == std::string::npos) continue;
        const size_t eq = piece.find('=');
        if (eq == std::string::npos) return 0;
        long long value = 0;
        for (size_t i = eq + 1; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; i++) {
            value = value * 10 + (piece[i] - '0');
            if (value > INT_MAX) value = INT_MAX;
        }
        return value;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    namespace fs = std::filesystem;
    const std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
    g_path = base + "/kovrin-getconfig-" + std::to_string(getpid()) + ".txt";
    std::atexit(RemoveFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    std::string key;
    size_t at = 1;
    switch (data[0] % 4) {
        case 0:
            key = "DebugDisp";
            break;
        case 1:
            key = "DebugStageProduction";
            break;
        default: {
            // A key of its own: up to eight bytes, ended early by a NUL.
            const size_t len = 1 + data[0] / 4 % 8;
            for (; at < size && key.size() < len; at++) {
                if (data[at] == 0) break;
                key.push_back(static_cast<char>(data[at]));
            }
            if (at < size && data[at] == 0) at++;
            break;
        }
    }
    const std::string text(reinterpret_cast<const char *>(data) + at, size - at);

    FILE *file = std::fopen(g_path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) std::abort();
    std::fclose(file);

    const long long got = GetConfig(g_path.c_str(), key.c_str());
    const long long want = Expected(text, key);
    if (got != want) {
        std::fprintf(stderr, "getconfig_fuzz: key \"%s\": read %lld, the rule gives %lld\n", key.c_str(), got,
                     want);
        std::abort();
    }
    return 0;
}

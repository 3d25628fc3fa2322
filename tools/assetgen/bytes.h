// Building file images byte by byte, and writing them out whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline void put16(std::vector<uint8_t> &out, uint32_t v) {  // little-endian
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void put32(std::vector<uint8_t> &out, uint32_t v) {  // little-endian
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

inline void putBe32(std::vector<uint8_t> &out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// Writes bytes to path; false when the file cannot be written whole.
inline bool writeBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// frame_stream.h - the stream of presented frames that a frame recorder
// writes and the comparison reads: for each frame a header, the palette and
// the pixels; at the end a closing header with the number of frames and the
// recorder's verdict on its own script.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace frames {

inline constexpr char kFrameMagic[4] = {'K', 'F', 'R', 'M'};
inline constexpr char kEndMagic[4] = {'K', 'E', 'N', 'D'};

struct Header {
    char magic[4];
    int32_t a, b, c;  // frame: width, height, colours; end: frames, status, 0
};

struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;     // 3 bytes per palette entry
    std::vector<uint8_t> pixels;  // w * h palette indices, row after row
};

inline bool WriteFrame(FILE *out, const Frame &f) {
    Header h{};
    std::memcpy(h.magic, kFrameMagic, 4);
    h.a = f.w;
    h.b = f.h;
    h.c = static_cast<int32_t>(f.rgb.size() / 3);
    return std::fwrite(&h, sizeof h, 1, out) == 1 &&
           std::fwrite(f.rgb.data(), 1, f.rgb.size(), out) == f.rgb.size() &&
           std::fwrite(f.pixels.data(), 1, f.pixels.size(), out) == f.pixels.size();
}

inline bool WriteEnd(FILE *out, int frames, int status) {
    Header h{};
    std::memcpy(h.magic, kEndMagic, 4);
    h.a = frames;
    h.b = status;
    return std::fwrite(&h, sizeof h, 1, out) == 1 && std::fflush(out) == 0;
}

enum class Read { Frame, End, Broken };

// Reads the next item: a frame into f, or the end with its count and status.
inline Read ReadNext(FILE *in, Frame &f, int &frames, int &status) {
    Header h;
    if (std::fread(&h, sizeof h, 1, in) != 1) return Read::Broken;
    if (std::memcmp(h.magic, kEndMagic, 4) == 0) {
        frames = h.a;
        status = h.b;
        return Read::End;
    }
    if (std::memcmp(h.magic, kFrameMagic, 4) != 0) return Read::Broken;
    if (h.a <= 0 || h.b <= 0 || h.a > 4096 || h.b > 4096 || h.c < 0 || h.c > 256) return Read::Broken;
    f.w = h.a;
    f.h = h.b;
    f.rgb.resize(static_cast<size_t>(h.c) * 3);
    f.pixels.resize(static_cast<size_t>(f.w) * f.h);
    if (std::fread(f.rgb.data(), 1, f.rgb.size(), in) != f.rgb.size()) return Read::Broken;
    if (std::fread(f.pixels.data(), 1, f.pixels.size(), in) != f.pixels.size()) return Read::Broken;
    return Read::Frame;
}

}  // namespace frames

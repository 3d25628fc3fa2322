// music_web.cpp - the page's own music decoder: the Ogg Vorbis pieces
// decoded by libvorbisfile, as SDL_mixer decodes them in the desktop
// program, so that the music depends on no codec of the browser's.
//
// library_kovrin.js (its Mix_LoadMUS and Mix_PlayMusic) decodes the piece
// playing as it plays, a slice at a time between the game's frames: open,
// then read, back to the first sample at the end of a looping piece, and
// close once it is over or another plays. One piece is decoded at a time.
// The samples come out as SDL_mixer's music reader asks for them on the
// desktop (ov_read: 16-bit, signed, little-endian, interleaved), so the
// page plays the desktop's values (on x86-64, all but about one in five
// thousand, which differ by one: the float arithmetic of the two builds of
// libvorbis differs by a hair).
#include <emscripten/emscripten.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>

namespace {

OggVorbis_File g_file;
bool g_open = false;

// One slice's worth of samples, read by the page after each call.
short g_pcm[4096];

}  // namespace

extern "C" {

// Opens the piece at path (the run tree's sound/bgm/...): 0, or -1 when it
// is no Ogg Vorbis file. Closes the piece opened before.
EMSCRIPTEN_KEEPALIVE int kovrin_music_open(const char *path) {
    if (g_open) ov_clear(&g_file);
    g_open = ov_fopen(path, &g_file) == 0;
    return g_open ? 0 : -1;
}

// The open piece's channels, sample rate and length in sample frames.
EMSCRIPTEN_KEEPALIVE int kovrin_music_channels() {
    vorbis_info *info = g_open ? ov_info(&g_file, -1) : nullptr;
    return info ? info->channels : 0;
}

EMSCRIPTEN_KEEPALIVE int kovrin_music_rate() {
    vorbis_info *info = g_open ? ov_info(&g_file, -1) : nullptr;
    return info ? static_cast<int>(info->rate) : 0;
}

EMSCRIPTEN_KEEPALIVE int kovrin_music_frames() {
    return g_open ? static_cast<int>(ov_pcm_total(&g_file, -1)) : 0;
}

EMSCRIPTEN_KEEPALIVE short *kovrin_music_pcm() { return g_pcm; }

// Reads the next samples into kovrin_music_pcm(): how many bytes, 0 at the
// end of the piece (or on a fault past which nothing can be read). A hole
// in the stream is passed over, as SDL_mixer's reader does.
EMSCRIPTEN_KEEPALIVE int kovrin_music_read() {
    if (!g_open) return 0;
    char *out = reinterpret_cast<char *>(g_pcm);
    int filled = 0;
    while (filled < static_cast<int>(sizeof g_pcm)) {
        int section = 0;
        long got = ov_read(&g_file, out + filled, static_cast<int>(sizeof g_pcm) - filled, 0, 2, 1, &section);
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        filled += static_cast<int>(got);
    }
    return filled;
}

// Back to the open piece's first sample, as SDL_mixer loops a piece: 0, or
// -1 when it cannot seek.
EMSCRIPTEN_KEEPALIVE int kovrin_music_rewind() { return g_open && ov_pcm_seek(&g_file, 0) == 0 ? 0 : -1; }

EMSCRIPTEN_KEEPALIVE void kovrin_music_close() {
    if (g_open) ov_clear(&g_file);
    g_open = false;
}

}  // extern "C"

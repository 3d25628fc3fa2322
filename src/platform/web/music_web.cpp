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
//
// A piece is read from its file once the file is in; a piece still on its
// way is read from its bytes as they arrive (kovrin_music_stream and
// kovrin_music_feed): the player hears it from its first pages on rather
// than once the whole file is in. Ogg is made to be read that way, page by
// page, and libvorbisfile reads such a stream as it reads a file, packet for
// packet, so the samples are the same. Where the bytes run out before the
// piece does, kovrin_music_read says so and the page asks again once more
// have come.
#include <emscripten/emscripten.h>
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

OggVorbis_File g_file;
bool g_open = false;

// One slice's worth of samples, read by the page after each call.
short g_pcm[4096];

// The bytes of the piece that is arriving, as far as they have come.
struct Arriving {
    unsigned char *bytes = nullptr;
    long capacity = 0;
    long have = 0;       // bytes in so far
    long at = 0;         // libvorbisfile's place in them
    bool whole = false;  // every byte is in
    bool dry = false;    // a read found no more bytes, more to come
    bool on = false;     // the open piece is this one (not a file)
} g_in;

size_t arrivingRead(void *out, size_t size, size_t count, void *) {
    if (size == 0) return 0;
    long want = static_cast<long>(size * count);
    long left = g_in.have - g_in.at;
    if (want > left) want = left;
    if (want <= 0) {
        // Not the end of the piece, only of what has come: libvorbisfile
        // takes it for an end it can read on from once more is there.
        g_in.dry = !g_in.whole;
        return 0;
    }
    std::memcpy(out, g_in.bytes + g_in.at, static_cast<size_t>(want));
    g_in.at += want;
    return static_cast<size_t>(want) / size;
}

// Seeking needs the whole piece (libvorbisfile looks at its last page when
// it opens one it can seek in): until then the stream is read straight on.
int arrivingSeek(void *, ogg_int64_t offset, int whence) {
    if (!g_in.whole) return -1;
    long to = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? g_in.at : g_in.have;
    to += static_cast<long>(offset);
    if (to < 0 || to > g_in.have) return -1;
    g_in.at = to;
    return 0;
}

long arrivingTell(void *) { return g_in.at; }

// Closes the open piece and lets go of the bytes of one that arrived (a
// piece played again is read from its file, or from its bytes anew).
void closePiece() {
    if (g_open) ov_clear(&g_file);
    g_open = false;
    std::free(g_in.bytes);
    g_in = Arriving();
}

bool openArriving() {
    g_in.at = 0;
    g_in.dry = false;
    ov_callbacks callbacks = {arrivingRead, arrivingSeek, nullptr, arrivingTell};
    g_open = ov_open_callbacks(&g_in, &g_file, nullptr, 0, callbacks) == 0;
    g_in.on = g_open;
    return g_open;
}

}  // namespace

extern "C" {

// Opens the piece at path (the run tree's sound/bgm/...): 0, or -1 when it
// is no Ogg Vorbis file. Closes the piece opened before.
EMSCRIPTEN_KEEPALIVE int kovrin_music_open(const char *path) {
    closePiece();
    g_open = ov_fopen(path, &g_file) == 0;
    return g_open ? 0 : -1;
}

// A piece whose bytes are to come (kovrin_music_room, kovrin_music_feed):
// closes the piece opened before.
EMSCRIPTEN_KEEPALIVE void kovrin_music_stream() { closePiece(); }

// Room for the next bytes of the arriving piece: where to put them, or null
// when there is no memory for them.
EMSCRIPTEN_KEEPALIVE unsigned char *kovrin_music_room(int bytes) {
    if (bytes < 0) return nullptr;
    long need = g_in.have + bytes;
    if (need > g_in.capacity) {
        long capacity = g_in.capacity ? g_in.capacity : 64 * 1024;
        while (capacity < need) capacity *= 2;
        void *grown = std::realloc(g_in.bytes, static_cast<size_t>(capacity));
        if (!grown) return nullptr;
        g_in.bytes = static_cast<unsigned char *>(grown);
        g_in.capacity = capacity;
    }
    return g_in.bytes + g_in.have;
}

// bytes more have been put where kovrin_music_room said; whole: they were
// the last. Then opens the piece once enough has come for its headers: 0
// when it is open (or was), 1 while its headers have not all come, -1 when
// it is no Ogg Vorbis file.
EMSCRIPTEN_KEEPALIVE int kovrin_music_feed(int bytes, int whole) {
    if (bytes > 0) g_in.have += bytes;
    if (whole) g_in.whole = true;
    if (g_in.on) return 0;
    if (openArriving()) return 0;
    return g_in.whole ? -1 : 1;
}

// The open piece's channels, sample rate and length in sample frames (0
// while a piece still arriving has not all come: its length is on its last
// page).
EMSCRIPTEN_KEEPALIVE int kovrin_music_channels() {
    vorbis_info *info = g_open ? ov_info(&g_file, -1) : nullptr;
    return info ? info->channels : 0;
}

EMSCRIPTEN_KEEPALIVE int kovrin_music_rate() {
    vorbis_info *info = g_open ? ov_info(&g_file, -1) : nullptr;
    return info ? static_cast<int>(info->rate) : 0;
}

EMSCRIPTEN_KEEPALIVE int kovrin_music_frames() {
    ogg_int64_t total = g_open ? ov_pcm_total(&g_file, -1) : 0;
    return total > 0 ? static_cast<int>(total) : 0;
}

EMSCRIPTEN_KEEPALIVE short *kovrin_music_pcm() { return g_pcm; }

// Reads the next samples into kovrin_music_pcm(): how many bytes, 0 at the
// end of the piece (or on a fault past which nothing can be read), -1 when
// the bytes of a piece still arriving have run out before it: more may be
// read once more have come. A hole in the stream is passed over, as
// SDL_mixer's reader does.
EMSCRIPTEN_KEEPALIVE int kovrin_music_read() {
    if (!g_open) return 0;
    char *out = reinterpret_cast<char *>(g_pcm);
    int filled = 0;
    g_in.dry = false;
    while (filled < static_cast<int>(sizeof g_pcm)) {
        int section = 0;
        long got = ov_read(&g_file, out + filled, static_cast<int>(sizeof g_pcm) - filled, 0, 2, 1, &section);
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        filled += static_cast<int>(got);
    }
    if (filled == 0 && g_in.on && g_in.dry) return -1;
    return filled;
}

// Back to the open piece's first sample, as SDL_mixer loops a piece: 0, or
// -1 when it cannot seek. A piece read as it arrived is opened again, now
// whole, for libvorbisfile to seek in as in its file.
EMSCRIPTEN_KEEPALIVE int kovrin_music_rewind() {
    if (g_open && g_in.on && g_file.seekable == 0) {
        if (!g_in.whole) return -1;
        ov_clear(&g_file);
        if (!openArriving()) return -1;
    }
    return g_open && ov_pcm_seek(&g_file, 0) == 0 ? 0 : -1;
}

EMSCRIPTEN_KEEPALIVE void kovrin_music_close() { closePiece(); }

}  // extern "C"

// music_pcm.cpp - kovrin_music_pcm IN OUT [TIMES]: the samples of the Ogg
// Vorbis piece IN as the desktop program plays them, written to OUT: SDL_mixer
// reads its music through libvorbisfile's ov_read, 16-bit, signed,
// little-endian, interleaved, and so does this. TIMES (1 when left out) plays
// the piece that many times over, as a looping piece goes on: back to its
// first sample after its last. The browser tests compare the page's own
// decoding (src/platform/web/music_web.cpp) with it.
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    const int times = argc == 4 ? std::atoi(argv[3]) : 1;
    if ((argc != 3 && argc != 4) || times < 1) {
        std::fprintf(stderr, "usage: kovrin_music_pcm IN.ogg OUT.pcm [TIMES]\n");
        return 2;
    }
    OggVorbis_File file;
    if (ov_fopen(argv[1], &file) != 0) {
        std::fprintf(stderr, "kovrin_music_pcm: %s is no Ogg Vorbis file\n", argv[1]);
        return 1;
    }
    std::FILE *out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        ov_clear(&file);
        return 1;
    }
    char buffer[4096];
    int section = 0;
    long got = 0;
    for (int pass = 0; pass < times && got == 0; pass++) {
        if (pass > 0 && ov_pcm_seek(&file, 0) != 0) {
            std::fprintf(stderr, "kovrin_music_pcm: %s cannot go back to its start\n", argv[1]);
            got = -1;
            break;
        }
        while ((got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) != 0) {
            if (got == OV_HOLE) continue;
            if (got < 0) break;
            std::fwrite(buffer, 1, static_cast<size_t>(got), out);
        }
    }
    ov_clear(&file);
    bool ok = got == 0 && std::fclose(out) == 0;
    return ok ? 0 : 1;
}

// music_stream_test.cpp - the page's music decoder (src/platform/web/
// music_web.cpp), built natively: a piece read from its bytes as they
// arrive, in chunks of every size and with the bytes running out again and
// again, gives the very samples of the piece read from its file, as the
// desktop's SDL_mixer reads it (libvorbisfile's ov_read), and so does its
// loop once it is whole.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
int kovrin_music_open(const char *path);
void kovrin_music_stream();
unsigned char *kovrin_music_room(int bytes);
int kovrin_music_feed(int bytes, int whole);
int kovrin_music_channels();
int kovrin_music_rate();
int kovrin_music_frames();
short *kovrin_music_pcm();
int kovrin_music_read();
int kovrin_music_rewind();
void kovrin_music_close();
}

namespace {

std::string piecePath(const char *name) { return std::string(KOVRIN_ASSETS_DIR "/sound/bgm/") + name; }

std::vector<unsigned char> fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The piece as the desktop reads it: its samples from the file, then, where
// passes is 2, from its first sample again (ov_pcm_seek, SDL_mixer's loop).
std::vector<short> desktopSamples(const std::string &path, int passes) {
    OggVorbis_File file;
    EXPECT_EQ(ov_fopen(path.c_str(), &file), 0);
    std::vector<short> out;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass) {
            EXPECT_EQ(ov_pcm_seek(&file, 0), 0);
        }
        char buffer[4096];
        int section = 0;
        long got;
        while ((got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) != 0) {
            if (got == OV_HOLE) continue;
            if (got < 0) break;
            const short *s = reinterpret_cast<const short *>(buffer);
            out.insert(out.end(), s, s + got / 2);
        }
    }
    ov_clear(&file);
    return out;
}

void feed(const std::vector<unsigned char> &bytes, size_t &at, size_t n) {
    n = std::min(n, bytes.size() - at);
    unsigned char *room = kovrin_music_room(static_cast<int>(n));
    ASSERT_NE(room, nullptr);
    std::memcpy(room, bytes.data() + at, n);
    at += n;
    kovrin_music_feed(static_cast<int>(n), at == bytes.size() ? 1 : 0);
}

}  // namespace

TEST(MusicStream, SamplesOfAPieceAsItArrivesAreThoseOfItsFile) {
    // Chunks as a network hands them over, from a byte at a time (every
    // page cut everywhere) to more than the piece; the decoder is asked for
    // samples after each chunk until it runs dry.
    const struct {
        const char *piece;
        size_t chunk;
        int passes;  // 2: played on past its end, as a looping piece
    } cases[] = {
        {"02.ogg", 1, 1},       {"02.ogg", 997, 1},  {"02.ogg", 16384, 2},
        {"02.ogg", 1 << 20, 2}, {"06.ogg", 4000, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.piece) + " in chunks of " + std::to_string(c.chunk));
        const std::string path = piecePath(c.piece);
        const std::vector<unsigned char> bytes = fileBytes(path);
        ASSERT_GT(bytes.size(), 10000u);
        const std::vector<short> expected = desktopSamples(path, c.passes);

        kovrin_music_stream();
        size_t at = 0;
        std::vector<short> got;
        int opened = 1;
        int dry = 0;
        for (int pass = 0; pass < c.passes; ++pass) {
            if (pass) {
                ASSERT_EQ(kovrin_music_rewind(), 0);
            }
            for (;;) {
                if (opened == 1) {
                    // Not open until its headers are in: the next chunk.
                    feed(bytes, at, c.chunk);
                    opened = kovrin_music_feed(0, at == bytes.size() ? 1 : 0);
                    ASSERT_NE(opened, -1);
                    continue;
                }
                int n = kovrin_music_read();
                if (n == -1) {
                    ASSERT_LT(at, bytes.size()) << "ran dry with every byte in";
                    ++dry;
                    feed(bytes, at, c.chunk);
                    continue;
                }
                if (n == 0) break;
                got.insert(got.end(), kovrin_music_pcm(), kovrin_music_pcm() + n / 2);
            }
            ASSERT_EQ(at, bytes.size()) << "the end came before the last byte";
        }
        EXPECT_EQ(kovrin_music_channels(), 2);
        EXPECT_EQ(kovrin_music_rate(), 44100);
        if (c.chunk < bytes.size()) {
            EXPECT_GT(dry, 0) << "the bytes never ran out";
        }
        ASSERT_EQ(got.size(), expected.size());
        size_t differ = 0;
        for (size_t i = 0; i < got.size(); ++i) differ += got[i] != expected[i];
        EXPECT_EQ(differ, 0u);
        kovrin_music_close();
    }
}

TEST(MusicStream, ReadFromItsFileTheLengthIsKnownAndTheSamplesTheSame) {
    const std::string path = piecePath("06.ogg");
    const std::vector<short> expected = desktopSamples(path, 2);
    ASSERT_EQ(kovrin_music_open(path.c_str()), 0);
    EXPECT_EQ(static_cast<size_t>(kovrin_music_frames()) * 2, expected.size() / 2);
    std::vector<short> got;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass) {
            ASSERT_EQ(kovrin_music_rewind(), 0);
        }
        int n;
        while ((n = kovrin_music_read()) > 0)
            got.insert(got.end(), kovrin_music_pcm(), kovrin_music_pcm() + n / 2);
        EXPECT_EQ(n, 0);
    }
    EXPECT_EQ(got, expected);
    kovrin_music_close();
}

TEST(MusicStream, BytesThatAreNoOggVorbisAreRefusedOnceAllHaveCome) {
    // Until the last byte it might still be a piece; then it is not, and it
    // is never read; nor is a piece cut short before its headers.
    const std::vector<unsigned char> junk(20000, 'x');
    const std::vector<unsigned char> piece = fileBytes(piecePath("06.ogg"));
    const std::vector<unsigned char> headerless(piece.begin(), piece.begin() + 200);
    for (const std::vector<unsigned char> *bytes : {&junk, &headerless}) {
        kovrin_music_stream();
        size_t at = 0;
        feed(*bytes, at, bytes->size() / 2);
        EXPECT_EQ(kovrin_music_feed(0, 0), 1);
        EXPECT_EQ(kovrin_music_read(), 0);
        feed(*bytes, at, bytes->size());
        EXPECT_EQ(kovrin_music_feed(0, 1), -1);
        EXPECT_EQ(kovrin_music_read(), 0);
    }
    kovrin_music_close();
}

/*
 * Turns float samples in memory into finished sound files. WAV output is built whole in a byte
 * vector, header first, and saved in one go. Ogg output is streamed instead: samples pass in
 * chunks through the libvorbis analysis state, come out as packets, are grouped into Ogg pages and
 * written page by page. The three Vorbis headers must go in before any audio, and the encoder must
 * be told of the end before it can mark the last packet.
 */
#include "audiofile.h"

#include "bytes.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

void putTag(std::vector<uint8_t> &out, const char *tag) { out.insert(out.end(), tag, tag + 4); }

bool writePage(FILE *f, const ogg_page &page) {
    return std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) ==
               static_cast<size_t>(page.header_len) &&
           std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) ==
               static_cast<size_t>(page.body_len);
}

}  // namespace

bool writeWav(const std::string &path, const std::vector<float> &samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // The RIFF size counts what follows its own field: 36 header bytes plus the data, so 100
    // samples give 236.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kSampleRate);
    put32(out, kSampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataBytes);
    for (float s : samples) {
        // Clamping first keeps loud samples from wrapping in 16 bits; the scale maps 1 to 32767
        // and -1 to -32767.
        long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
    return writeBytes(path, out);
}

bool writeOgg(const std::string &path, const std::vector<float> &left, const std::vector<float> &right,
              float quality, int serial) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, kSampleRate, quality) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "kovrin");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    // No early return from here on: write errors only clear ok, so the cleanup below is still
    // reached.
    bool ok = true;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Flushing forces the headers out before any audio is queued, so audio starts on a fresh page
    // as Vorbis in Ogg requires.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) ok = writePage(f, page) && ok;

    const size_t total = std::min(left.size(), right.size());
    const size_t chunk = 1024;
    bool eos = false;
    for (size_t pos = 0; !eos;) {
        size_t n = std::min(chunk, total - pos);
        // The pass with n at 0 comes after the last samples: 2500 of them go in as 1024, 1024 and
        // 452, then the zero count marks the end.
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);  // end of stream
        } else {
            float **buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            std::memcpy(buf[0], left.data() + pos, n * sizeof(float));
            std::memcpy(buf[1], right.data() + pos, n * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    ok = writePage(f, page) && ok;
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        if (n == 0) break;
    }
    while (!eos && ogg_stream_flush(&os, &page) != 0) {
        ok = writePage(f, page) && ok;
        if (ogg_page_eos(&page)) eos = true;
    }

    // The block and the analysis state depend on vi, so vorbis_info_clear comes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0 && ok;
}

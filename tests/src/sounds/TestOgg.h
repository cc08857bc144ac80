/*
 * Runs a generated sine through the Vorbis encoder and collects the Ogg pages in memory, so that
 * tests need no sound file. Samples become blocks, blocks become packets and packets become pages,
 * and each stage is drained before more samples go in. The three header packets must come first.
 */
#pragma once
// Encodes a short Ogg Vorbis tone for sound tests.

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace nimbrel::test {

// Mono at `rate` Hz, `frames` samples long.
inline std::vector<std::uint8_t> makeOgg(long frames, int rate = 22050) {
    std::vector<std::uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f) != 0) std::abort();
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1234);
    ogg_page og;
    ogg_packet op;
    const auto flush = [&](bool all) {
        // A page is normally handed out only once enough data has gathered; flushing forces out
        // the remainder. The page points into the stream's own buffers, so it is copied before the
        // next call.
        while (all ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.insert(out.end(), og.header, og.header + og.header_len);
            out.insert(out.end(), og.body, og.body + og.body_len);
        }
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    // Vorbis requires the first audio packet to begin on a new page, so the headers are flushed
    // here.
    flush(true);
    const long block = 1024;
    // The comparison includes equality so that one more pass can write the end marker: 2500 frames
    // give 1024, 1024, 452 and then 0.
    for (long done = 0; done <= frames;) {
        const long n = std::min(block, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // The phase counts from the start of the tone, not of the block, so the wave has no
            // jump between blocks.
            for (long i = 0; i < n; ++i)
                buffer[0][i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440.0 * double(done + i) / rate));
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0 marks the end
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flush(false);
            }
        }
        if (n <= 0) break;
        done += n;
    }
    flush(true);
    ogg_stream_clear(&os);
    // The block and the analysis state are cleared before the info they were set up from.
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace nimbrel::test

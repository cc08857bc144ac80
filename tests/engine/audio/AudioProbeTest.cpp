/*
 * Checks what can be learned from the bytes of a sound without decoding it. probeAudio gives the
 * duration and format of a whole file and throws AudioError on data it cannot read, while
 * audioLengthSoFarMs accepts a growing prefix and answers 0 when nothing can be told yet. WAV
 * input comes from makeWav, and Ogg streams are put together page by page with oggPage.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioProbe.h"
#include "tests/engine/audio/TestWav.h"

namespace engine {
namespace {

using test::makeWav;
using test::WavFormat;

TEST(AudioProbe, WavDurationComesFromTheFormatAndTheDataSize) {
    struct Case {
        WavFormat format;
        double ms;
    };
    // The duration is the data size over the byte rate. The fourth case holds 11025 frames of 2
    // bytes, 22050 bytes at 22050 bytes a second, hence 1000 ms.
    const std::vector<Case> cases = {
        {{8000, 1, 16, 4000, false}, 500.0},
        {{44100, 2, 16, 22050, false}, 500.0},
        {{22050, 1, 8, 2205, false}, 100.0},
        {{11025, 2, 8, 11025, true}, 1000.0},  // with a padded chunk before the data
        {{8000, 1, 16, 0, false}, 0.0},
    };
    for (const Case& c : cases) {
        const AudioInfo info = probeAudio(makeWav(c.format));
        EXPECT_DOUBLE_EQ(info.durationMs, c.ms) << c.format.sampleRate << " Hz, " << c.format.frames << " frames";
        EXPECT_EQ(info.sampleRate, c.format.sampleRate);
        EXPECT_EQ(info.channels, c.format.channels);
    }
}

TEST(AudioProbe, AWavCutShortCountsTheDataItHolds) {
    auto bytes = makeWav({8000, 1, 16, 800, false});  // 100 ms, 1600 data bytes
    // The header still announces 1600 bytes but 800 are left, which at 16000 bytes a second last
    // 50 ms.
    bytes.resize(bytes.size() - 800);
    EXPECT_DOUBLE_EQ(probeAudio(bytes).durationMs, 50.0);
}

TEST(AudioProbe, RejectsWhatIsNeitherWavNorOgg) {
    auto noFormat = makeWav();
    noFormat[12] = 'x';  // "fmt " becomes "xmt ": the data chunk has no format before it
    auto zeroRate = makeWav();
    // The byte rate sits at offset 28: 12 bytes of RIFF header, 8 of chunk header, then format
    // tag, channels and sample rate. A zero there would otherwise be a divisor.
    for (int i = 28; i < 32; ++i)
        zeroRate[static_cast<std::size_t>(i)] = 0;  // byte rate 0
    // Starts with the right mark but ends long before a page header is complete.
    auto wrongOgg = std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 0, 2, 0, 0};
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> hostile = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}},
        {"riff header only", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"data before fmt", noFormat},
        {"zero byte rate", zeroRate},
        {"broken ogg", wrongOgg},
    };
    for (const auto& [what, bytes] : hostile)
        EXPECT_THROW(probeAudio(bytes), AudioError) << what;
}

TEST(AudioProbe, LengthSoFarOfAWavGrowsWithTheDataReceived) {
    const auto bytes = makeWav({8000, 1, 16, 8000, false});  // 1000 ms, header 44 bytes
    const auto prefix = [&](std::size_t n) { return std::span<const std::uint8_t>(bytes.data(), n); };
    // 20 bytes end right after the "fmt " chunk's header, so the rate is unknown. With 44 the
    // format is known but no sample has arrived. Both count as 0 and do not throw.
    EXPECT_EQ(audioLengthSoFarMs(prefix(20)), 0.0);
    EXPECT_EQ(audioLengthSoFarMs(prefix(44)), 0.0);
    EXPECT_DOUBLE_EQ(audioLengthSoFarMs(prefix(44 + 8000)), 500.0);
    EXPECT_DOUBLE_EQ(audioLengthSoFarMs(bytes), 1000.0);
    const std::vector<std::uint8_t> junk(100, 7);
    EXPECT_EQ(audioLengthSoFarMs(junk), 0.0);
}

// An Ogg page with the given granule position and body.
std::vector<std::uint8_t> oggPage(std::int64_t granule, std::uint32_t serial,
                                  const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> p = {'O', 'g', 'g', 'S', 0, 0};
    // The position is 64 bits, lowest byte first. Going through an unsigned type turns -1 into
    // eight bytes of 0xFF.
    for (int i = 0; i < 8; ++i)
        p.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i)));
    test::put32(p, serial);
    test::put32(p, 0);  // sequence
    test::put32(p, 0);  // checksum: not looked at
    p.push_back(1);     // one segment
    // The size has to fit the one segment entry, so a body must be shorter than 255 bytes. In Ogg
    // an entry of 255 means that the packet goes on.
    p.push_back(static_cast<std::uint8_t>(body.size()));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

TEST(AudioProbe, LengthSoFarOfAnOggStreamIsTheLastCompletePagesPosition) {
    // The start of a Vorbis identification header: packet type, name, a version of four zero bytes
    // and one channel. The sample rate follows at offset 12, and the resize fills the packet up to
    // its full 30 bytes.
    std::vector<std::uint8_t> id = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 1};
    test::put32(id, 32000);  // sample rate
    id.resize(30, 0);
    std::vector<std::uint8_t> stream = oggPage(0, 5, id);
    const auto append = [&](const std::vector<std::uint8_t>& page) {
        stream.insert(stream.end(), page.begin(), page.end());
    };
    append(oggPage(-1, 5, std::vector<std::uint8_t>(40, 0)));  // a page where no packet ends
    EXPECT_EQ(audioLengthSoFarMs(stream), 0.0);
    append(oggPage(16000, 5, std::vector<std::uint8_t>(40, 0)));
    // Counted by mistake, its position would give 2000 ms. Its serial is 9 and not 5, so the
    // answer stays at 16000 / 32000 = 500 ms.
    append(oggPage(64000, 9, std::vector<std::uint8_t>(40, 0)));  // another stream's page
    EXPECT_DOUBLE_EQ(audioLengthSoFarMs(stream), 500.0);
    const auto next = oggPage(32000, 5, std::vector<std::uint8_t>(40, 0));
    append(next);
    EXPECT_DOUBLE_EQ(audioLengthSoFarMs(stream), 1000.0);
    // Without its last 10 bytes the page at 32000 no longer counts, and the answer falls back to
    // the page at 16000.
    stream.resize(stream.size() - 10);  // the last page is not complete yet
    EXPECT_DOUBLE_EQ(audioLengthSoFarMs(stream), 500.0);
}

}  // namespace
}  // namespace engine

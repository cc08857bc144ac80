// The 39 catalogue sounds: each decodes, is audible and of a sensible length; the
// caws differ from each other and the music runs long enough to loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>

#include "AssetFiles.h"
#include "sounds/SoundCatalogue.h"

namespace nimbrel::assets::test {
namespace content = nimbrel::content;
namespace {

// The samples of all channels lie in one list. Dividing their number by the rate gives the length
// in seconds only for mono sound, which is why the test also checks for one channel.
struct Pcm {
    int rate = 0, channels = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// A minimal RIFF/WAVE reader: the fmt and data chunks of a PCM file.
bool readWav(const std::filesystem::path& path, Pcm& out) {
    // Succeeds only if a PCM fmt chunk comes before the data chunk and the data is complete.
    // Numbers are copied byte for byte from a little-endian format, so this needs a little-endian
    // machine.
    std::ifstream in(path, std::ios::binary);
    char id[4];
    std::uint32_t size = 0;
    in.read(id, 4);
    if (std::string(id, 4) != "RIFF") return false;
    in.read(reinterpret_cast<char*>(&size), 4);
    in.read(id, 4);
    if (std::string(id, 4) != "WAVE") return false;
    bool fmt = false;
    // Goes from chunk to chunk by their sizes. When no further header can be read, the loop ends
    // and the file counts as unreadable.
    while (in.read(id, 4) && in.read(reinterpret_cast<char*>(&size), 4)) {
        const std::string chunk(id, 4);
        if (chunk == "fmt ") {
            std::uint16_t format, channels, align, bits;
            std::uint32_t rate, byteRate;
            in.read(reinterpret_cast<char*>(&format), 2).read(reinterpret_cast<char*>(&channels), 2);
            in.read(reinterpret_cast<char*>(&rate), 4).read(reinterpret_cast<char*>(&byteRate), 4);
            in.read(reinterpret_cast<char*>(&align), 2).read(reinterpret_cast<char*>(&bits), 2);
            // The fields read above take 16 bytes. A longer fmt chunk, of 18 bytes for example,
            // has its remaining 2 skipped so that the next read starts at a chunk header.
            in.ignore(size - 16);
            if (format != 1) return false;
            out.rate = static_cast<int>(rate);
            out.channels = channels;
            out.bits = bits;
            fmt = true;
        } else if (chunk == "data") {
            // Two bytes make one sample, so 44100 bytes give 22050 samples. The bit depth is not
            // tested here, so callers have to check bits.
            out.samples.resize(size / 2);
            in.read(reinterpret_cast<char*>(out.samples.data()), size);
            // The stream has failed if the file ends before size bytes were read, so a file cut
            // short is refused.
            return fmt && static_cast<bool>(in);
        } else {
            in.ignore(size);
        }
    }
    return false;
}

// Every sound of content/sounds.json, as nimbrel-assets must have written it.
std::vector<std::string> catalogue() {
    std::vector<std::string> n;
    for (const auto& e : content::kSoundCatalogue)
        n.emplace_back(e.catalogueName);
    return n;
}

TEST(Sounds, EveryCatalogueSoundDecodesToAnAudibleBufferOfSensibleLength) {
    const auto names = catalogue();
    ASSERT_EQ(names.size(), 39u);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Pcm pcm;
        ASSERT_TRUE(readWav(assetDir() / "sounds" / (name + ".wav"), pcm)) << "not a readable PCM WAV file";
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.bits, 16);
        EXPECT_EQ(pcm.rate, 22050);
        // At 22050 samples a second, the lower limit of 0.05 seconds means at least 1103 samples.
        const double seconds = static_cast<double>(pcm.samples.size()) / pcm.rate;
        EXPECT_GE(seconds, 0.05);
        EXPECT_LE(seconds, name == "BackGround" ? 180.0 : 10.0);
        double energy = 0;
        int peak = 0;
        for (auto s : pcm.samples) {
            energy += static_cast<double>(s) * s;
            // Taken as an int, the lowest sample -32768 has the magnitude 32768, which does not
            // fit in 16 bits. It then counts as clipped below.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        // Scales the level so that full volume is about 1, which puts the limit of 0.01 near 328
        // in raw samples. The divisor is at least 1, so an empty sound gives 0 and fails as too
        // quiet.
        const double rms = std::sqrt(energy / std::max<std::size_t>(1, pcm.samples.size())) / 32768.0;
        EXPECT_GT(rms, 0.01) << "too quiet";
        EXPECT_GT(peak, 3000) << "no audible peak";
        EXPECT_LT(peak, 32767) << "clipped";
    }
}

TEST(Sounds, TheMusicLoopsForAMinuteAndTheCawsDiffer) {
    Pcm music;
    ASSERT_TRUE(readWav(assetDir() / "sounds" / "BackGround.wav", music));
    // One minute of mono sound is 60 * 22050 = 1323000 samples.
    EXPECT_GE(music.samples.size(), 60u * 22050u);
    // The loop restarts from silence-free edges: no big jump between the end and the start.
    EXPECT_LT(std::abs(music.samples.front()) + std::abs(music.samples.back()), 2000);

    // A set keeps equal sample lists only once, so 15 entries at the end mean that no two caws are
    // the same. A difference in a single sample is enough.
    std::set<std::vector<std::int16_t>> caws;
    for (int i = 1; i <= 15; ++i) {
        Pcm c;
        ASSERT_TRUE(readWav(assetDir() / "sounds" / ("RavenCaw" + std::to_string(i) + ".wav"), c));
        caws.insert(c.samples);
    }
    EXPECT_EQ(caws.size(), 15u);
}

}  // namespace
}  // namespace nimbrel::assets::test

/*
 * Builds the sounds the audio tests feed to the probe and the backends. makeWav writes a complete
 * file into a byte vector from a WavFormat, using small helpers that append fields in
 * little-endian order, and makeWavMs picks the frame count for a wanted length. Tests that need a
 * real file write the bytes with writeFile into a TempDir, which deletes its folder when it goes
 * out of scope.
 */
#pragma once
// Small PCM WAV files for audio tests: a tone of a given length, written to memory or a file.

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace engine::test {

// Tests fill this by position, as in {8000, 1, 16, 4000, false}, so changing the order of the
// fields would change their meaning there.
struct WavFormat {
    int sampleRate = 8000;
    int channels = 1;
    int bitsPerSample = 16;
    int frames = 800;  // 100 ms at 8 kHz
    // An extra chunk (odd-sized, so padded) between "fmt " and "data".
    bool extraChunk = false;
};

// Little-endian fields, appended a whole field at a time.
inline void putBytes(std::vector<std::uint8_t>& b, std::uint64_t v, int count) {
    // Holds at most 8 bytes, so count must not be larger. The lowest byte comes first: 0x1234 with
    // a count of 2 gives 34 12.
    std::array<std::uint8_t, 8> field{};
    for (int i = 0; i < count; ++i)
        field[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    b.insert(b.end(), field.begin(), field.begin() + count);
}
inline void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    putBytes(b, v, 4);
}
inline void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    putBytes(b, v, 2);
}
inline void putTag(std::vector<std::uint8_t>& b, const char* tag) {
    // The first character goes into the lowest byte, so the tag comes out in reading order. The
    // casts to unsigned bytes keep a negative char from spreading into the higher ones. The tag
    // needs at least four characters.
    putBytes(b,
             std::uint64_t(std::uint8_t(tag[0])) | std::uint64_t(std::uint8_t(tag[1])) << 8 |
                 std::uint64_t(std::uint8_t(tag[2])) << 16 | std::uint64_t(std::uint8_t(tag[3])) << 24,
             4);
}

inline std::vector<std::uint8_t> makeWav(const WavFormat& s = {}) {
    const int bytesPerSample = s.bitsPerSample / 8;
    // The defaults give 800 * 1 * 2 = 1600 bytes.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.frames * s.channels * bytesPerSample);
    std::vector<std::uint8_t> b;
    putTag(b, "RIFF");
    put32(b, 0);  // patched below
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    // The size of the plain PCM format block, which is the six fields that follow.
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, static_cast<std::uint16_t>(s.channels));
    put32(b, static_cast<std::uint32_t>(s.sampleRate));
    // Bytes per second, from which the probe works out durations: 8000 * 1 * 2 = 16000 for the
    // defaults.
    put32(b, static_cast<std::uint32_t>(s.sampleRate * s.channels * bytesPerSample));
    put16(b, static_cast<std::uint16_t>(s.channels * bytesPerSample));
    put16(b, static_cast<std::uint16_t>(s.bitsPerSample));
    if (s.extraChunk) {
        putTag(b, "LIST");
        // The size leaves out the padding byte, although four bytes are written. A reader that
        // skips only 3 would miss the next chunk's start.
        put32(b, 3);
        b.insert(b.end(), {'a', 'b', 'c', 0});
    }
    putTag(b, "data");
    put32(b, dataBytes);
    for (int f = 0; f < s.frames; ++f) {
        // A 440 Hz tone at 0.3 of full scale, so 16-bit samples peak near 9830. All channels get
        // the same value.
        const double v = std::sin(2 * M_PI * 440.0 * f / s.sampleRate) * 0.3;
        for (int c = 0; c < s.channels; ++c) {
            // WAV stores 8-bit samples unsigned with silence at 128, and 16-bit samples signed
            // with silence at 0.
            if (bytesPerSample == 1)
                putBytes(b, static_cast<std::uint8_t>(128 + v * 127), 1);
            else
                put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v * 32767)));
        }
    }
    // The RIFF size leaves out its own tag and size field: a file of 1644 bytes says 1636. It is
    // known only now, so it replaces the zero at offsets 4 to 7.
    const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i)
        b[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return b;
}

// 8 kHz mono 16-bit, `ms` milliseconds long (whole frames).
inline std::vector<std::uint8_t> makeWavMs(double ms) {
    WavFormat s;
    // 250 ms at 8000 Hz are 2000 frames. Lengths that fall between frames are rounded to the
    // nearest one.
    s.frames = static_cast<int>(std::lround(ms * s.sampleRate / 1000.0));
    return makeWav(s);
}

inline void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder of its own under the system's temporary folder, removed with this object.
class TempDir {
  public:
    // The process id keeps test programs running side by side apart, and the counter does the same
    // for folders with one tag inside a process.
    explicit TempDir(const std::string& tag) {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("nimbrel-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do. A folder that cannot be removed is left behind.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace engine::test

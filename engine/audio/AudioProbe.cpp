/*
 * Works out durations from raw bytes. probeAudio takes a complete file and throws when it cannot
 * make sense of it; audioLengthSoFarMs takes a prefix and answers 0 instead. Both go by the
 * leading tag and share the same WAV chunk walk. For Ogg, the first lets libvorbisfile open the
 * stream through in-memory callbacks, while the second steps through the pages by hand, since a
 * prefix may stop in the middle of one.
 */
#include "engine/audio/AudioProbe.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {
namespace {

// Built byte by byte, so host byte order and alignment do not matter: 44 AC 00 00 gives 44100. The
// caller checks that four bytes are there.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
bool startsWith(std::span<const std::uint8_t> b, const char* tag) {
    const std::size_t n = std::strlen(tag);
    return b.size() >= n && std::memcmp(b.data(), tag, n) == 0;
}

// ---- WAV ----

struct WavLayout {
    std::uint32_t byteRate = 0;
    int sampleRate = 0;
    int channels = 0;
    std::size_t dataOffset = 0;
    std::uint32_t dataSize = 0;
};

// The format and the start of the data chunk, once both are within `b`.
std::optional<WavLayout> wavLayout(std::span<const std::uint8_t> b) {
    if (b.size() < 12 || !startsWith(b, "RIFF") || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return {};
    WavLayout w;
    bool haveFormat = false;
    std::size_t p = 12;
    while (p + 8 <= b.size()) {
        const std::uint8_t* c = b.data() + p;
        const std::uint32_t size = le32(c + 4);
        if (std::memcmp(c, "fmt ", 4) == 0) {
            // The fields read below end 20 bytes into the chunk, within the 8-byte chunk header
            // and the 16 body bytes required here.
            if (size < 16 || p + 8 + 16 > b.size()) return {};
            w.channels = le16(c + 10);
            w.sampleRate = static_cast<int>(le32(c + 12));
            w.byteRate = le32(c + 16);
            haveFormat = true;
        } else if (std::memcmp(c, "data", 4) == 0) {
            // Without a format there is no byte rate to turn the data size into time.
            if (!haveFormat) return {};
            w.dataOffset = p + 8;
            // The declared size, which may reach past the end of `b`; wavMs cuts it to the bytes
            // present.
            w.dataSize = size;
            return w;
        }
        // A 5-byte chunk at 12 puts the next header at 12 + 8 + 5 + 1 = 26. A chunk that runs past
        // the end stops the loop, and no layout is returned.
        p += 8 + std::size_t(size) + (size & 1);  // chunks are padded to even sizes
    }
    return {};
}

// With data at 44, a declared size of 88200 and a byte rate of 44100, 22094 available bytes hold
// 22050 of sound: 500 ms.
double wavMs(const WavLayout& w, std::size_t available) {
    const std::size_t bytes =
        std::min<std::size_t>(w.dataSize, available > w.dataOffset ? available - w.dataOffset : 0);
    return w.byteRate ? static_cast<double>(bytes) * 1000.0 / w.byteRate : 0.0;
}

// ---- Ogg ----

constexpr std::size_t kPageHeader = 27;

struct MemoryReader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// Follows fread: it returns whole items, not bytes. `at` never passes the end, here or in seekMem,
// so the subtraction cannot wrap.
std::size_t readMem(void* dst, std::size_t size, std::size_t count, void* src) {
    auto* r = static_cast<MemoryReader*>(src);
    const std::size_t want = size * count;
    const std::size_t n = std::min(want, r->bytes.size() - r->at);
    std::memcpy(dst, r->bytes.data() + r->at, n);
    r->at += n;
    return size ? n / size : 0;
}
int seekMem(void* src, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(src);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? ogg_int64_t(r->at)
                                            : ogg_int64_t(r->bytes.size());
    const ogg_int64_t to = base + offset;
    // The end itself is a valid target: vorbisfile seeks there to learn the stream's size, which
    // it needs for the total time.
    if (to < 0 || to > ogg_int64_t(r->bytes.size())) return -1;
    r->at = static_cast<std::size_t>(to);
    return 0;
}
long tellMem(void* src) {
    return static_cast<long>(static_cast<MemoryReader*>(src)->at);
}

AudioInfo probeOgg(std::span<const std::uint8_t> bytes) {
    MemoryReader reader{bytes};
    // No close callback: the bytes belong to the caller, so ov_clear frees only the decoder's own
    // state.
    const ov_callbacks callbacks{readMem, seekMem, nullptr, tellMem};
    OggVorbis_File vf;
    if (const int rc = ov_open_callbacks(&reader, &vf, nullptr, 0, callbacks); rc != 0)
        throw AudioError("not a readable Ogg Vorbis stream (error " + std::to_string(rc) + ")");
    AudioInfo info;
    const vorbis_info* vi = ov_info(&vf, -1);
    info.sampleRate = vi ? static_cast<int>(vi->rate) : 0;
    info.channels = vi ? vi->channels : 0;
    const double seconds = ov_time_total(&vf, -1);
    // Cleared before the length is checked, so that the throw below does not leak the decoder; the
    // values from `vi` are already copied.
    ov_clear(&vf);
    if (seconds < 0) throw AudioError("Ogg Vorbis stream without a known length");
    info.durationMs = seconds * 1000.0;
    return info;
}

// Takes rate and serial number from the first page, then keeps the highest sample position among
// that stream's later complete pages. A last position of 66150 at 44100 Hz gives 1500 ms.
double oggMsSoFar(std::span<const std::uint8_t> b) {
    double rate = 0;
    std::uint32_t serial = 0;
    std::int64_t last = 0;
    std::size_t p = 0;
    while (p + kPageHeader <= b.size() && std::memcmp(b.data() + p, "OggS", 4) == 0) {
        const std::uint8_t* h = b.data() + p;
        const std::size_t segments = h[26];
        // The length table must be present before it is summed. Lengths 255, 255 and 40 make a
        // body of 550 bytes and a page of 27 + 3 + 550 = 580.
        if (p + kPageHeader + segments > b.size()) break;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += h[kPageHeader + i];
        const std::size_t bodyAt = p + kPageHeader + segments;
        if (bodyAt + body > b.size()) break;  // page not complete yet
        const std::uint32_t pageSerial = le32(h + 14);
        if (p == 0) {
            // The identification header: type 1, "vorbis", version, channels, sample rate.
            if (body < 16 || b[bodyAt] != 1 || std::memcmp(b.data() + bodyAt + 1, "vorbis", 6) != 0) return 0;
            rate = le32(b.data() + bodyAt + 12);
            // Pages with another serial belong to other streams, whose positions do not count in
            // this rate, so they are skipped.
            serial = pageSerial;
        } else if (pageSerial == serial) {
            std::int64_t granule = 0;
            for (int i = 7; i >= 0; --i)
                granule = granule << 8 | h[6 + i];
            if (granule > last) last = granule;  // -1 marks a page where no packet ends
        }
        p = bodyAt + body;
    }
    // The rate is still 0 when not even the first page is complete.
    return rate > 0 ? static_cast<double>(last) * 1000.0 / rate : 0.0;
}

}  // namespace

AudioInfo probeAudio(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, "OggS")) return probeOgg(bytes);
    if (startsWith(bytes, "RIFF")) {
        const auto w = wavLayout(bytes);
        // A zero byte rate is an error for a whole file, whereas the prefix query reports it as 0
        // ms.
        if (!w || w->byteRate == 0) throw AudioError("malformed WAV file");
        return {wavMs(*w, bytes.size()), w->sampleRate, w->channels};
    }
    throw AudioError("unknown sound format (neither WAV nor Ogg Vorbis)");
}

double audioLengthSoFarMs(std::span<const std::uint8_t> prefix) {
    if (startsWith(prefix, "OggS")) return oggMsSoFar(prefix);
    if (const auto w = wavLayout(prefix)) return wavMs(*w, prefix.size());
    return 0;
}

}  // namespace engine

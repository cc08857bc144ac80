#pragma once
// Sound output as the game sees it: a backend decodes sound files into clips, a clip plays on
// a channel, a channel reports the end of its playback. Two backends serve this interface: one
// over SDL2_mixer for real output, one that plays silently on the application's clock with the
// sounds' real durations (tests, headless runs, machines without an audio device).
//
// Everything here is used on the application's one thread; end-of-playback callbacks run there
// too, between frames, never from inside a call made by the game.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace engine {

// A sound that cannot be read or decoded.
class AudioError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One playback. Destroying a channel ends its playback without a completion call.
class AudioChannel {
  public:
    AudioChannel() = default;
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;
    virtual ~AudioChannel() = default;

    // Milliseconds into the sound within the current run; it stands still once the channel has
    // stopped or finished.
    virtual double positionMs() const = 0;
    // 0 (silent) to 1 (full); values outside are clamped.
    virtual void setVolume(double volume) = 0;
    virtual double volume() const = 0;
    // Ends playback now; the completion callback is not called afterwards.
    virtual void stop() = 0;
    // True from the start until the channel is stopped or has played to its end.
    virtual bool playing() const = 0;
};

struct PlayRequest {
    double startMs = 0;  // where every run starts, milliseconds into the sound
    // How many times the sound plays in all, each time from startMs; 0 and 1 both play it once.
    int repeatCount = 1;
    double volume = 1;
    // Called once, on the application's thread, when the last run has played to its end.
    std::function<void()> onComplete;
};

// Decoded sound data, immutable and shareable.
class AudioClip {
  public:
    AudioClip() = default;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;
    virtual ~AudioClip() = default;

    virtual double durationMs() const = 0;
    // Starts a playback. A clip that outlives its backend plays nothing and never completes.
    virtual std::unique_ptr<AudioChannel> play(const PlayRequest& request) const = 0;
};

class AudioBackend {
  public:
    AudioBackend() = default;
    AudioBackend(const AudioBackend&) = delete;
    AudioBackend& operator=(const AudioBackend&) = delete;
    virtual ~AudioBackend() = default;

    // "SDL2_mixer" or "null".
    virtual std::string_view name() const = 0;
    // Decodes a WAV or Ogg Vorbis file held in memory. Throws AudioError.
    virtual std::shared_ptr<const AudioClip> decode(std::span<const std::uint8_t> bytes) = 0;
    // Reads and decodes a file. Throws AudioError naming the file.
    std::shared_ptr<const AudioClip> load(const std::filesystem::path& file);
};

// The whole content of a file. Throws AudioError.
std::vector<std::uint8_t> readAudioFile(const std::filesystem::path& file);

}  // namespace engine

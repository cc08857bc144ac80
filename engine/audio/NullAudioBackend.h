#pragma once
// Plays nothing, on the application's clock: a playback ends when the sound's real duration
// (times its repeat count) has passed on the clock, and its completion is delivered by the main
// loop in the same turn as other completions. On the manual clock of tests and headless runs
// completions fall on exact, repeatable frames.
//
// The backend must not outlive the application it was made for; clips and channels may outlive
// the backend (they then play nothing and never complete).

#include <memory>

#include "engine/audio/AudioBackend.h"

namespace engine {

class Application;

class NullAudioBackend final : public AudioBackend {
  public:
    explicit NullAudioBackend(Application& app);
    ~NullAudioBackend() override;

    std::string_view name() const override { return "null"; }
    // Reads the duration from the file's headers (WAV) or its stream (Ogg Vorbis).
    std::shared_ptr<const AudioClip> decode(std::span<const std::uint8_t> bytes) override;
    // A clip of the given length, without a file.
    std::shared_ptr<const AudioClip> clipOfLength(double durationMs);
    // Playbacks under way.
    std::size_t activeChannels() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace engine

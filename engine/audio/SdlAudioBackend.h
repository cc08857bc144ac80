#pragma once
// Real sound output through SDL2_mixer. Opening fails with AudioError when there is no usable
// audio device; openAudioBackend then falls back to the null backend.
//
// The mixer reports the end of a playback on its own audio thread (or, for a stopped channel,
// inside the stopping call); each report is posted to the main loop and delivered there, and
// reports of playbacks that were stopped meanwhile are dropped. Positions are measured on the
// application's clock from the start of the playback.
//
// Only one SDL backend can be open at a time (the mixer is one per process). It must not
// outlive its application; clips and channels may outlive it and then play nothing.

#include <memory>

#include "engine/audio/AudioBackend.h"

namespace engine {

class Application;

class SdlAudioBackend final : public AudioBackend {
  public:
    // Opens the default audio device. Throws AudioError.
    explicit SdlAudioBackend(Application& app);
    ~SdlAudioBackend() override;

    std::string_view name() const override { return "SDL2_mixer"; }
    std::shared_ptr<const AudioClip> decode(std::span<const std::uint8_t> bytes) override;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace engine

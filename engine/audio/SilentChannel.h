#pragma once
// A channel that plays nothing and never completes: what a clip hands out once its backend
// has gone, or when no playback could be started.

#include <algorithm>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SilentChannel final : public AudioChannel {
  public:
    SilentChannel(double positionMs, double volume)
        : position_(positionMs), volume_(std::clamp(volume, 0.0, 1.0)) {}
    double positionMs() const override { return position_; }
    void setVolume(double volume) override { volume_ = std::clamp(volume, 0.0, 1.0); }
    double volume() const override { return volume_; }
    void stop() override {}
    bool playing() const override { return false; }

  private:
    double position_;
    double volume_;
};

}  // namespace engine

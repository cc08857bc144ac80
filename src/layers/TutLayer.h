#pragma once
// The tutorial overlay on the gameplay screen: bubbles and target areas. This is its frame as
// the gameplay screen drives it; the tutorial work fills in the steps.

#include <cstdint>

#include "engine/display/DisplayObjectContainer.h"

namespace nimbrel {

class TutLayer final : public engine::DisplayObjectContainer {
  public:
    // Back to the first step of the tutorial.
    void init() { hasPassedReachArea_ = false; }
    // The current tutorial step, 1 to 27.
    std::uint32_t seqNo() const { return seqNo_; }
    void setSeqNo(std::uint32_t v) { seqNo_ = v; }
    // True while the current step shows its target area.
    bool isReachArea() const { return false; }
    // The scenery's speed, which the overlay's targets follow.
    void setSpeed(double v) { speed_ = v; }
    double speed() const { return speed_; }
    // Set when the current scenario has failed (a crash landing).
    bool hasPassedReachArea() const { return hasPassedReachArea_; }
    void setHasPassedReachArea(bool v) { hasPassedReachArea_ = v; }

  private:
    std::uint32_t seqNo_ = 1;
    double speed_ = 0;
    bool hasPassedReachArea_ = false;
};

}  // namespace nimbrel

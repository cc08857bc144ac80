#pragma once
// The gameplay scenery: sky, sun, clouds, panoramas, patches and the two ground layers. This is
// its frame as the gameplay screen drives it (speed, activate, deactivate and the front ground
// layer); the scenery work fills in the drawing and the parallax.

#include <memory>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Quad.h"

namespace nimbrel {

class GameBackground final : public engine::DisplayObjectContainer {
  public:
    // The sky fills the stage, so a touch anywhere on the screen lands on the gameplay screen.
    GameBackground() : frontGround_(std::make_shared<engine::DisplayObjectContainer>()) {
        addChild(std::make_shared<engine::Quad>(1024, 768, SKY));
    }
    static constexpr std::uint32_t SKY = 0xBFE3F2;

    // Scroll speed of the world in points per unit of frame factor (0 stands still).
    double speed() const { return speed_; }
    void setSpeed(double v) { speed_ = v; }
    // Starts and stops the scenery's own motion.
    void activate() { active_ = true; }
    void deactivate() { active_ = false; }
    bool active() const { return active_; }
    // The ground layer drawn in front of every actor; the gameplay screen places it.
    const std::shared_ptr<engine::DisplayObjectContainer>& frontGround() const { return frontGround_; }

  private:
    std::shared_ptr<engine::DisplayObjectContainer> frontGround_;
    double speed_ = 0;
    bool active_ = false;
};

}  // namespace nimbrel

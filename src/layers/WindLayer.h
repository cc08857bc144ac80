#pragma once
// The wind-leaves effect over the gameplay screen; a new one is made for every game. While the
// wind blows, leaves appear at the edge the wind comes from whenever the wind has worked off the
// countdown `gap`, and every leaf drifts at a quarter of the layer's speed, turning as it goes,
// until it leaves the stage. At speed 0 the countdown never runs out and leaves stand still.

#include <memory>
#include <vector>

#include "engine/app/Random.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"

namespace nimbrel {

class WindLayer final : public engine::DisplayObjectContainer {
  public:
    // Random choices from a source of its own, seeded with a fixed value.
    WindLayer();
    // Random choices from `random`, which must outlive the layer.
    explicit WindLayer(engine::Random& random);
    ~WindLayer() override;

    // The speed the leaves blow at (the wind's, scaled by the wind cycle); negative is leftward.
    double speed() const { return speed_; }
    void setSpeed(double v) { speed_ = v; }
    // New leaves appear only while this is set.
    bool isWindBlowing() const { return isWindBlowing_; }
    void setIsWindBlowing(bool v) { isWindBlowing_ = v; }
    double gap() const { return gap_; }
    const std::vector<std::shared_ptr<engine::Image>>& leaves() const { return leaves_; }
    // Takes every leaf away.
    void clearLeaves();

    // One display frame (run by the layer itself on every frame it is on the stage).
    void step();

  private:
    explicit WindLayer(std::unique_ptr<engine::Random> own);
    void build();

    std::unique_ptr<engine::Random> ownRandom_;
    engine::Random* random_;
    double speed_ = 0;
    bool isWindBlowing_ = false;
    double gap_ = 50;
    std::vector<std::shared_ptr<engine::Image>> leaves_;
};

}  // namespace nimbrel

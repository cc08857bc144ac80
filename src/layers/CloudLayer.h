#pragma once
// Clouds drifting left behind the scenery. Every display frame a countdown `gap` is worked off
// by the speed; when it is used up a cloud appears at the right edge of the stage and the next
// gap is 1024 to 1536 points. The background sets the speed on each of its frames, so clouds
// stop when the world stops.

#include <memory>
#include <vector>

#include "engine/app/Random.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"

namespace nimbrel {

class CloudLayer final : public engine::DisplayObjectContainer {
  public:
    // `random` picks the cloud pictures and gaps; it must outlive the layer.
    explicit CloudLayer(engine::Random& random);
    ~CloudLayer() override;

    // Points per display frame.
    double speed() const { return speed_; }
    void setSpeed(double v) { speed_ = v; }
    double gap() const { return gap_; }
    const std::vector<std::shared_ptr<engine::Image>>& clouds() const { return clouds_; }

    // One display frame (run by the layer itself on every frame it is on the stage).
    void step();

  private:
    engine::Random& random_;
    double speed_ = 0;
    double gap_ = 1024;
    std::vector<std::shared_ptr<engine::Image>> clouds_;
};

}  // namespace nimbrel

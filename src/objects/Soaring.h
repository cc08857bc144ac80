#pragma once
// A thermal rising in front of a house: a column of warm air that lifts a raven flying through
// it. It has no behaviour beyond its animation, which it makes when it first joins the display
// list and which leaves the clock for good when it leaves its container.

#include <cstdint>
#include <memory>

#include "engine/anim/AnimationClock.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "src/Logger.h"

namespace nimbrel {

class Soaring final : public engine::DisplayObjectContainer, public LoggedActor {
  public:
    Soaring(engine::AnimationClock& clock, std::int32_t distance);
    ~Soaring() override;

    Kind actorKind() const override { return Kind::Thermal; }
    std::int32_t type() const override { return 0; }
    std::int32_t id() const override { return id_; }
    void setId(std::int32_t v) { id_ = v; }
    bool hasEntered() const override { return hasEntered_; }
    void setHasEntered(bool v) { hasEntered_ = v; }
    std::int32_t distance() const { return distance_; }
    void setDistance(std::int32_t v) { distance_ = v; }

    void remove();
    void resume();

    // Makes the art unless it exists.
    void makeArt();
    // The rising-air clip (null before the art is made).
    engine::MovieClip* clip() const { return clip_.get(); }

  private:
    engine::AnimationClock& clock_;
    std::int32_t id_ = 0;
    bool hasEntered_ = false;
    std::int32_t distance_ = 0;
    std::shared_ptr<engine::MovieClip> clip_;
};

}  // namespace nimbrel

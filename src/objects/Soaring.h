#pragma once
// A thermal rising in front of a house: a column of warm air that lifts a raven flying through
// it. It has no behaviour beyond its animation.

#include <cstdint>

#include "engine/anim/AnimationClock.h"
#include "engine/display/DisplayObjectContainer.h"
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

  private:
    engine::AnimationClock& clock_;
    std::int32_t id_ = 0;
    bool hasEntered_ = false;
    std::int32_t distance_ = 0;
};

}  // namespace nimbrel

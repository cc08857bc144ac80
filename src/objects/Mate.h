#pragma once
// A mate standing on a billboard. A raven that comes to rest against it mates with it; when the
// mating completes the mate flies off. The art is made when it first joins the display list.

#include <cstdint>

#include "engine/anim/AnimationClock.h"
#include "engine/display/DisplayObjectContainer.h"
#include "src/Logger.h"

namespace nimbrel {

class Mate final : public engine::DisplayObjectContainer, public LoggedActor {
  public:
    Mate(engine::AnimationClock& clock, std::int32_t distance);
    ~Mate() override;

    Kind actorKind() const override { return Kind::Mate; }
    std::int32_t type() const override { return 0; }
    std::int32_t id() const override { return id_; }
    void setId(std::int32_t v) { id_ = v; }
    bool hasEntered() const override { return hasEntered_; }
    void setHasEntered(bool v) { hasEntered_ = v; }
    std::int32_t distance() const { return distance_; }
    void setDistance(std::int32_t v) { distance_ = v; }
    // Mating time left in ticks; 0 when the mate can no longer be mated.
    std::int32_t mateTime() const { return mateTime_; }
    void setMateTime(std::int32_t v) { mateTime_ = v; }

    // Holds still on its first hop frame.
    void startMating();
    // Flies off up and to the right.
    void stopMating();
    void remove();
    void resume();

  private:
    engine::AnimationClock& clock_;
    std::int32_t id_ = 0;
    bool hasEntered_ = false;
    std::int32_t distance_ = 0;
    std::int32_t mateTime_ = 0;
};

}  // namespace nimbrel

#pragma once
// A mate standing on a billboard. A raven that comes to rest against it mates with it; when the
// mating completes the mate flies off. The art is made when it first joins the display list.
//
// Leaving its container takes its animations off the clock for good.

#include <cstdint>
#include <memory>

#include "engine/anim/AnimationClock.h"
#include "engine/anim/Tween.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "src/Logger.h"

namespace nimbrel {

class Data;

class Mate final : public engine::DisplayObjectContainer, public LoggedActor {
  public:
    // The flight off: 10 s to (450, −410) within the mate, tilted by −15°.
    static constexpr double FLY_SECONDS = 10, FLY_X = 450, FLY_Y = -410, FLY_TILT_DEGREES = -15;

    // Mates for `data`'s timeForMate.
    Mate(const Data& data, engine::AnimationClock& clock, std::int32_t distance);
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

    // Makes the art unless it exists (it is made when the mate first joins a container).
    void makeArt();
    // The clips (null before the art is made) and the flight tween (null until it flies off).
    engine::MovieClip* mateArt() const { return mateArt_.get(); }
    engine::MovieClip* mateFlyArt() const { return mateFlyArt_.get(); }
    const std::shared_ptr<engine::Tween>& flyTween() const { return flyTween_; }

  private:
    engine::AnimationClock& clock_;
    std::int32_t id_ = 0;
    bool hasEntered_ = false;
    std::int32_t distance_ = 0;
    std::int32_t mateTime_ = 0;
    std::shared_ptr<engine::MovieClip> mateArt_, mateFlyArt_;
    std::shared_ptr<engine::Tween> flyTween_;
};

}  // namespace nimbrel

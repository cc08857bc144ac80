#pragma once
// Food on the raven's way: carrion, garbage, small animals, flying insects and nests. Each owns a
// sparkle sized by the energy left. The art is made when the food first joins the display list.
//
// Leaving its container takes every animation of the food off the clock for good, so food that
// is cleared away never stays on the clock.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/AnimationClock.h"
#include "engine/app/Random.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "engine/particles/ParticleSystem.h"
#include "src/Logger.h"

namespace nimbrel {

class Food final : public engine::DisplayObjectContainer, public LoggedActor {
  public:
    static constexpr std::int32_t MOUSE = 3, FROG = 5, BUTTERFLY = 6, NEST = 9;
    // Energy at which a sparkle has scale 1.
    static constexpr double SPARKLE_UNIT = 4000;

    // type 0 to 9; distance the hold-back in ground pixels; energy when whole; time the seconds
    // needed to eat it whole; movementSpeed the pacing amplitude in pixels per tick.
    Food(engine::AnimationClock& clock, std::int32_t type, std::int32_t distance, double energy,
         std::int32_t time, double movementSpeed = 0);
    ~Food() override;

    Kind actorKind() const override { return Kind::Food; }
    std::int32_t id() const override { return id_; }
    void setId(std::int32_t v) { id_ = v; }
    std::int32_t type() const override { return type_; }
    std::int32_t distance() const { return distance_; }
    void setDistance(std::int32_t v) { distance_ = v; }
    bool hasEntered() const override { return hasEntered_; }
    void setHasEntered(bool v) { hasEntered_ = v; }
    double energy() const { return energy_; }
    // Stores the energy, sizes the sparkle and takes eggs or chicks out of a nest.
    void setEnergy(double v);
    double totalenergy() const { return totalenergy_; }
    std::int32_t time() const { return time_; }
    double movementSpeed() const { return movementSpeed_; }
    void setMovementSpeed(double v) { movementSpeed_ = v; }
    std::int32_t movementDirection() const { return movementDirection_; }
    // −1 mirrors the clip; any other value puts it back.
    void setMovementDirection(std::int32_t v);

    // The animal is caught: it stops and lies on its back.
    void stopFood();
    void startParticle();
    // Off the animation clock; the sparkle's particles cleared at once when `clear`.
    void remove(bool clear = true);
    void resume();

    // Where a nest's eggs and chicks are drawn from (with even chance each); without one a
    // nest holds eggs only. Set before the food joins a container.
    void setRandom(engine::Random* random) { random_ = random; }
    // Makes the art unless it exists (it is made when the food first joins a container).
    void makeArt();
    // The parts, for the screens and tests (null before the art is made).
    engine::ParticleSystem* sparkle() const { return sparkle_.get(); }
    // The still image or the animation clip.
    engine::Image* art() const { return art_.get(); }
    engine::MovieClip* clip() const { return clip_.get(); }
    // Eggs and chicks left in a nest.
    int nestlings() const { return static_cast<int>(nestlings_.size()); }

  private:
    void offClock(bool clear);

    engine::AnimationClock& clock_;
    std::int32_t id_ = 0, type_ = 0, distance_ = 0;
    bool hasEntered_ = false;
    double energy_ = 0, totalenergy_ = 0;
    std::int32_t time_ = 0;
    double movementSpeed_ = 0;
    std::int32_t movementDirection_ = 1;
    engine::Random* random_ = nullptr;
    bool artMade_ = false;
    std::shared_ptr<engine::ParticleSystem> sparkle_;
    std::shared_ptr<engine::Image> art_;
    std::shared_ptr<engine::MovieClip> clip_;
    std::vector<std::shared_ptr<engine::Image>> nestlings_;
};

}  // namespace nimbrel

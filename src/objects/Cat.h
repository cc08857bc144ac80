#pragma once
// A cat that comes with a bush: it prowls toward the raven, pounces when the raven is low within
// its range and attacks while its body touches the raven's. The gameplay screen's cat animator
// moves it and decides its mode on every tick. The art is made when it first joins the display
// list.

#include <cstdint>
#include <string>

#include "engine/anim/AnimationClock.h"
#include "engine/display/DisplayObjectContainer.h"
#include "src/Logger.h"

namespace nimbrel {

class Cat final : public engine::DisplayObjectContainer, public LoggedActor {
  public:
    Cat(engine::AnimationClock& clock, double distance);
    ~Cat() override;

    Kind actorKind() const override { return Kind::Cat; }
    std::int32_t type() const override { return 0; }
    std::int32_t id() const override { return id_; }
    void setId(std::int32_t v) { id_ = v; }
    bool hasEntered() const override { return hasEntered_; }
    void setHasEntered(bool v) { hasEntered_ = v; }
    // Ground pixels still to wait at the spawn point, kept with its fraction.
    double distance() const { return distance_; }
    void setDistance(double v) { distance_ = v; }
    // "walk", "stand", "pounce" or "attack"; writing a known mode switches the clips.
    const std::string& mode() const { return mode_; }
    void setMode(const std::string& mode);
    std::int32_t movementDirection() const { return movementDirection_; }
    // −1 mirrors the clips; any other value puts them back.
    void setMovementDirection(std::int32_t v);
    bool canAttack() const { return canAttack_; }
    void setCanAttack(bool v) { canAttack_ = v; }
    bool isAttacking() const { return isAttacking_; }
    void setIsAttacking(bool v) { isAttacking_ = v; }
    double lastCatModeChange() const { return lastCatModeChange_; }
    void setLastCatModeChange(double v) { lastCatModeChange_ = v; }
    double damageDone() const { return damageDone_; }
    void setDamageDone(double v) { damageDone_ = v; }
    double walkSpeed() const { return walkSpeed_; }
    void setWalkSpeed(double v) { walkSpeed_ = v; }

    // True when the pounce clip has finished playing.
    bool hasPounced() const;
    void remove();
    void resume();

  private:
    engine::AnimationClock& clock_;
    std::int32_t id_ = 0;
    bool hasEntered_ = false;
    double distance_ = 0;
    std::string mode_ = "walk";
    std::int32_t movementDirection_ = -1;
    bool canAttack_ = false, isAttacking_ = false;
    double lastCatModeChange_ = 0, damageDone_ = 0, walkSpeed_ = 0;
};

}  // namespace nimbrel

#pragma once
// A cat that comes with a bush: it prowls toward the raven, pounces when the raven is low within
// its range and attacks while its body touches the raven's. The gameplay screen's cat animator
// moves it and decides its mode on every tick. The art is made when it first joins the display
// list: a walk, a pounce and an attack clip from the raven atlas, on the animation clock until
// remove() (or the cat's end) takes them off.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/anim/AnimationClock.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"
#include "src/Logger.h"

namespace nimbrel {

class Data;

class Cat final : public engine::DisplayObjectContainer, public LoggedActor {
  public:
    static constexpr const char* WALK = "walk";
    static constexpr const char* STAND = "stand";
    static constexpr const char* POUNCE = "pounce";
    static constexpr const char* ATTACK = "attack";

    // Walks at `data`'s catMovement.
    Cat(const Data& data, engine::AnimationClock& clock, double distance);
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
    // "walk", "stand", "pounce" or "attack"; writing a known mode switches the clips (once the
    // art exists), any other text is only stored.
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

    // True when the pounce clip has finished playing (also before the art exists: a cat
    // starts with its pounce behind it).
    bool hasPounced() const;
    // Takes the three clips off the animation clock / puts them back.
    void remove();
    void resume();

    // The clips, null until the art is made (tests, renders).
    engine::MovieClip* walkClip() const { return walk_.get(); }
    engine::MovieClip* pounceClip() const { return pounce_.get(); }
    engine::MovieClip* attackClip() const { return attack_.get(); }

  private:
    void makeArt();
    std::shared_ptr<engine::MovieClip> makeClip(std::string_view prefix, bool loop, double y);
    void hideAll();

    engine::AnimationClock& clock_;
    std::int32_t id_ = 0;
    bool hasEntered_ = false;
    double distance_ = 0;
    std::string mode_ = WALK;
    std::int32_t movementDirection_ = -1;
    bool canAttack_ = false, isAttacking_ = false;
    double lastCatModeChange_ = 0, damageDone_ = 0, walkSpeed_ = 0;
    std::shared_ptr<engine::MovieClip> walk_, pounce_, attack_;
};

}  // namespace nimbrel

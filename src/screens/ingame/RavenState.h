#pragma once
// The raven's state in a game that more than one part of the gameplay screen reads or changes:
// its energy, its vertical speed and direction, the surface it stands on, the press under way
// (glide or walk), the meal or mating in progress, and its last contact for records. One object
// owns it; the screen hands it to the parts that need it, and each change goes through the
// operations below.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Numbers.h"
#include "engine/physics/PhysicsBody.h"
#include "src/GameConstants.h"

namespace nimbrel::ingame {

class RavenState {
  public:
    // Energy in whole units: every change keeps the whole part of the result, toward zero.
    std::int32_t energy() const { return energy_; }
    void setEnergy(double v) { energy_ = engine::toInt32(v); }

    // Vertical speed, positive upwards; the horizontal speed points to the left after a crash or
    // a move to the left on the ground.
    double speedY() const { return speedY_; }
    void setSpeedY(double v) { speedY_ = v; }
    bool isNegativeSpeed() const { return isNegativeSpeed_; }
    void setNegativeSpeed(bool v) { isNegativeSpeed_ = v; }
    // y of the surface the raven stands on or would land on.
    std::int32_t groundHeight() const { return groundHeight_; }
    void setGroundHeight(std::int32_t v) { groundHeight_ = v; }

    // A press in flight: 1 while held (wings spread); it counts as a glide once held past the
    // glide threshold. The times of the press's start and of the last flap, in ms.
    std::uint32_t isGliding() const { return isGliding_; }
    void setGliding(std::uint32_t v) { isGliding_ = v; }
    bool hasGlideStart() const { return hasGlideStart_; }
    void setGlideStart(bool v) { hasGlideStart_ = v; }
    // A glide that had counted ends (the press with it): true when there was one, whose end is
    // then recorded.
    bool endCountedGlide() {
        if (!hasGlideStart_) return false;
        hasGlideStart_ = false;
        isGliding_ = 0;
        return true;
    }
    double lastGlideStart() const { return lastGlideStart_; }
    void setLastGlideStart(double t) { lastGlideStart_ = t; }
    double lastClickTime() const { return lastClickTime_; }
    void setLastClickTime(double t) { lastClickTime_ = t; }

    // Walking, whether the walk has lasted long enough to be recorded, and when the ground
    // control was pressed.
    bool isWalking() const { return isWalking_; }
    void setWalking(bool v) { isWalking_ = v; }
    bool hasWalkStart() const { return hasWalkStart_; }
    void setWalkStart(bool v) { hasWalkStart_ = v; }
    double groundPressTime() const { return groundPressTime_; }
    void setGroundPressTime(double t) { groundPressTime_ = t; }

    // A meal or a mating in progress, the energy it has moved (whole units) and the energy when
    // the last gain began. Mating may start only while no touch is held.
    bool isEating() const { return isEating_; }
    void setEating(bool v) { isEating_ = v; }
    bool isMating() const { return isMating_; }
    void setMating(bool v) { isMating_ = v; }
    bool canMate() const { return canMate_; }
    void setCanMate(bool v) { canMate_ = v; }
    const std::shared_ptr<engine::PhysicsBody>& curEatingFood() const { return curEatingFood_; }
    void setCurEatingFood(std::shared_ptr<engine::PhysicsBody> b) { curEatingFood_ = std::move(b); }
    const std::shared_ptr<engine::PhysicsBody>& curMate() const { return curMate_; }
    void setCurMate(std::shared_ptr<engine::PhysicsBody> b) { curMate_ = std::move(b); }
    std::int32_t energyChange() const { return energyChange_; }
    void setEnergyChange(double v) { energyChange_ = engine::toInt32(v); }
    std::int32_t oldEnergy() const { return oldEnergy_; }
    void setOldEnergy(std::int32_t v) { oldEnergy_ = v; }

    // The actor last touched, for records; none in flight.
    const std::string& lastContact() const { return lastContact_; }
    std::int32_t lastContactID() const { return lastContactID_; }
    std::optional<std::string> contact() const {
        if (lastContact_.empty()) return std::nullopt;
        return lastContact_;
    }
    void setContact(std::string name, std::int32_t id) {
        lastContact_ = std::move(name);
        lastContactID_ = id;
    }
    void clearContact() { setContact({}, 1); }

    // The last take-off (0 before the first one of a game).
    double lastTakeOffTime() const { return lastTakeOffTime_; }
    void setLastTakeOffTime(double t) { lastTakeOffTime_ = t; }

  private:
    std::int32_t energy_ = 0;
    double speedY_ = 0;
    bool isNegativeSpeed_ = false;
    std::int32_t groundHeight_ = GameConstants::GROUND_LEVEL;
    std::uint32_t isGliding_ = 0;
    bool hasGlideStart_ = false;
    double lastGlideStart_ = 0, lastClickTime_ = 0;
    bool isWalking_ = false, hasWalkStart_ = false;
    double groundPressTime_ = 0;
    bool isEating_ = false, isMating_ = false, canMate_ = true;
    std::shared_ptr<engine::PhysicsBody> curEatingFood_, curMate_;
    std::int32_t energyChange_ = 0, oldEnergy_ = 0;
    std::string lastContact_ = "Tree2";
    std::int32_t lastContactID_ = 1;
    double lastTakeOffTime_ = 0;
};

}  // namespace nimbrel::ingame

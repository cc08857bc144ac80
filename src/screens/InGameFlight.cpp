// The flight model: one flight step per frame while flying, the efficiency reading, and the
// tuning-list lookups by angle class and speed band that the flaps share.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/UILayer.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Raven.h"
#include "src/screens/InGame.h"
#include "src/screens/ingame/ListEntry.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

using GC = GameConstants;

// Advances the airborne raven by one frame and turns a touch of the ground into a landing.
// flyingTick() eases the body towards the commanded angle, runs the surrounding world, applies
// energy and forces, and only then moves the raven and calls land() if it has sunk too low. Angle
// class and speed band together pick the tuning-list entries. Horizontal speed is a magnitude
// whose direction is held in isNegativeSpeed_, while speedY_ is positive upwards although y grows
// downwards.
int InGame::angleClass(std::int32_t angle) {
    // Rounding down puts -45 in class 0 (floor of 0.5), -30 in 1, 0 in 2 and 30 in 3.
    return static_cast<int>(std::floor(angle / 30.0 + 2));
}

int InGame::speedBand(double speed, const std::vector<std::string>& limits) {
    // A speed equal to a limit belongs to a later band; 6 means that no limit exceeds it.
    for (int i = 0; i < 6; ++i)
        if (speed < entry(limits, i)) return i;
    return 6;
}

double InGame::entry(const std::vector<std::string>& list, int index) {
    return ingame::listEntry(list, index);
}

// The list holds the classes end to end: band 2 of class 3 is entry 20, band 6 of class 2 reads
// entry 17.
double InGame::multiplierAt(const std::vector<std::string>& list, int band, int angleClass) {
    // Six entries per class: a speed past every limit reads the class's last entry rather than
    // the next class's first.
    return entry(list, std::clamp(band, 0, 5) + 6 * angleClass);
}

void InGame::flyingTick() {
    const double f = frameFactor();
    auto p = raven_->position();
    // 1.–2.
    legs_->setPosition({p.x - 15, p.y + 36});
    scoreLayer_->updateData(currEnergy_);
    // 3. Turning towards the commanded angle.
    auto& bird = *ravenGraphic_;
    double rotation = raven_->angle();
    // A tenth of the remaining gap, scaled by time: at 16.66 ms a gap of 30 degrees shrinks by 2.
    // The snap below one degree ends an approach that would otherwise only get nearer.
    if (rotation != bird.angleInRadian())
        rotation += (bird.angleInRadian() - rotation) / 10 * (elapsed_ / 16.66 / 1.5);
    if (std::abs(rotation * 180 / std::numbers::pi - bird.angle()) < 1) rotation = bird.angleInRadian();
    raven_->setAngle(rotation);
    // 4. Pose.
    const double r = engine::roundHalfUp(rotation * 180 / std::numbers::pi);
    // Whole degrees decide: -30.6 rounds to -31 and stalls, -30.4 still flies. Above 30 the pose
    // stays as it was.
    if (!bird.isDiving()) {
        if (r <= -31) {
            if (bird.mode() != GC::STALL) bird.setMode(GC::STALL);
        } else if (r <= 30) {
            if (bird.mode() != GC::FLY) bird.setMode(GC::FLY);
        }
    }
    // 5.–6.
    if (data_.isTutOn) {
        tutorial_.attemptFrame(bg_->speed());
    } else {
        spawner_.initObject();
    }
    obstacles_.animateObstacle();
    cats_.animateCat();
    // 7. Energy and forces.
    const int c = angleClass(bird.angle());
    auto& score = *scoreLayer_;
    if (currEnergy_ > 0) {
        calculateEfficiency();
        // A glide costs energy and gives lift only after outlasting the threshold; until then the
        // other branch applies. hasGlideStart_ lets land() record the end of a glide that counted.
        if (isGliding_ == 1 && now() - lastGlideStart_ > data_.glideThreshold) {
            if (!hasGlideStart_) {
                hasGlideStart_ = true;
                Logger::delayLog();
            }
            setCurrEnergy(currEnergy_ -
                          (data_.energyAtRest + entry(data_.energyAtGlide, c) * isGliding_) * f);
            const int b = speedBand(score.speed(), data_.speedRangeLimits);
            const double h = entry(data_.horizontalGlideConstant, c) *
                                 multiplierAt(data_.horizontalGlideMultiplier, b, c) +
                             wind_.wind() * entry(data_.windMultipliers, c);
            // A positive push points right, so it slows a raven moving left. Friction then takes
            // from the magnitude whatever the direction.
            score.setSpeed(isNegativeSpeed_ ? score.speed() - h * f : score.speed() + h * f);
            score.setSpeed(score.speed() - entry(data_.friction, c) * f);
            if (raven_->position().y < GC::GROUND_LEVEL)
                speedY_ += (entry(data_.verticleGlideConstant, c) *
                                multiplierAt(data_.verticleGlideMultiplier, b, c) +
                            wind_.wind() * entry(data_.windVerticleMultipliers, c) - data_.gravity) *
                           f;
        } else {
            setCurrEnergy(currEnergy_ - data_.energyAtRest * f);
            const double w = wind_.wind() * entry(data_.windMultipliers, c) * f;
            score.setSpeed(isNegativeSpeed_ ? score.speed() - w : score.speed() + w);
            score.setSpeed(score.speed() - entry(data_.friction, c) * f);
            if (raven_->position().y < GC::GROUND_LEVEL) speedY_ -= data_.gravity * f;
        }
    } else {
        currEnergy_ = 0;
        // In the tutorial an empty raven flies on at zero energy instead of ending the game.
        if (!data_.isTutOn) energyExhausted();
    }
    // 8.–10. Climb or sink, levelling off, the ceiling.
    p = raven_->position();
    const double d = speedY_ / 50 * f;
    // A NaN step leaves the height alone; subtracting it would make the position NaN too.
    if (!std::isnan(d)) p.y -= d;
    if (now() - lastClickTime_ > 500 && isGliding_ == 0) bird.setAngle(0);
    if (p.y < GC::FLIGHT_CEILING) p.y = GC::FLIGHT_CEILING;
    // 11.–13. Speed cap, horizontal motion and the x limits.
    if (score.speed() >= data_.maxSpeed) score.setSpeed(data_.maxSpeed);
    // At the right limit the raven stands still and the ground scrolls instead. The exact
    // comparison works because the clamp below stores this very constant.
    if (!isNegativeSpeed_ && p.x == GC::RAVEN_MAXX)
        bg_->setSpeed(score.speed() / 1000);
    else if (isNegativeSpeed_)
        p.x -= score.speed() / 1000 * f;
    else
        p.x += score.speed() / 1000 * f;
    if (p.x <= GC::RAVEN_MINX) {
        isWalking_ = false;
        score.setSpeed(0);
        isNegativeSpeed_ = false;
        p.x = GC::RAVEN_MINX;
    }
    if (p.x >= GC::RAVEN_MAXX) p.x = GC::RAVEN_MAXX;
    // The position is stored before the ground check because land() reads it back to keep x.
    raven_->setPosition(p);
    // 14. Distances.
    score.setScoreDistance(score.scoreDistance() +
                           score.speed() / (data_.maxSpeed / data_.maxVisibleSpeed * 4) * f);
    score.setPixelDistance(score.pixelDistance() + score.speed() / 1000 * f);
    // 15. Touching the ground.
    if (p.y > GC::GROUND_LEVEL) land();
    // 16.
    if (score.speed() <= 0) {
        // Friction can take the speed below zero; it is brought back here and the direction
        // returns to rightward.
        score.setSpeed(0);
        isNegativeSpeed_ = false;
    }
}

void InGame::land() {
    auto p = raven_->position();
    raven_->setPosition({p.x, double(GC::GROUND_LEVEL)});
    auto& score = *scoreLayer_;
    double damage = 0;
    if (score.speed() > data_.maxLandingSpeed) {
        if (data_.isSFXOn) {
            // A draw of exactly 0 would give sound 0, so the clamp lifts it to 1.
            const int n = static_cast<int>(std::ceil(app_.random().next() * 3));
            SoundManager::getInstance().playSound("Hit" + std::to_string(std::clamp(n, 1, 3)));
        }
        ravenGraphic_->setMode(GC::CRASH);
        // Only the speed above the landing limit hurts: 200 too fast with a multiplier of 0.5
        // costs 100 energy. The speed itself is kept, so the raven slides on.
        damage = data_.damageMultiplier * (score.speed() - data_.maxLandingSpeed);
        setCurrEnergy(currEnergy_ - damage);
        ravenGraphic_->startCrash();
        if (data_.isTutOn) tutorial_.passReachArea();
    } else {
        score.setSpeed(0);
    }
    // Rounding up keeps small damage visible: 3 of 1000 energy becomes 1 percent, not 0.
    const double cost = std::ceil(damage / data_.maxEnergy * 100);
    if (hasGlideStart_) {
        hasGlideStart_ = false;
        isGliding_ = 0;
        record(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt);
    }
    if (cost == 0) {
        record(GC::EVENT_LAND, std::string(GC::ACTIVITY_GROUND), std::string(GC::ACTOR_GROUND), 1,
               std::string("EnergyCost=0"));
    } else {
        record(GC::EVENT_LAND, std::string(GC::ACTIVITY_GROUND_MOVING), std::string(GC::ACTOR_GROUND), 1,
               "EnergyCost=" + std::to_string(static_cast<long long>(cost)));
    }
    lastContact_ = "Ground";
    lastContactID_ = 1;
    // From the next frame onGameTick() runs groundTick() instead of flyingTick().
    data_.gameState = GC::GROUND;
    speedY_ = 0;
    groundUI_->setVisible(true);
    uiButtons_[4]->setTouchable(true);
    uiButtons_[5]->setTouchable(true);
    ravenGraphic_->setAngle(0);
}

void InGame::calculateEfficiency() {
    const bool flapping = now() - lastClickTime_ < 450;
    const double v = std::floor(scoreLayer_->speed() / (data_.maxSpeed / data_.maxVisibleSpeed));
    const bool lift = wind_.wind() > 1 || inThermal_;
    // The present reading is the fallback for angles without a case and for level flight where no
    // condition holds.
    double reading = scoreLayer_->efficiency();
    switch (ravenGraphic_->angle()) {
        case -45:
            reading = flapping ? 560 : 588;
            break;
        case -30:
            reading = lift ? 616 : 560;
            break;
        case 0:
            // Lift outranks a headwind, which outranks flapping and gliding. Flapping rises from
            // 560 at rest to 616 at a visible speed of 28, then more slowly: 14 gives 588 and 44
            // gives 630.
            if (lift)
                reading = 616;
            else if (wind_.wind() < -1)
                reading = 560;
            else if (flapping)
                reading = v <= 28 ? 560 + v / 28 * 56 : 616 + (v - 28) / 32 * 28;
            else if (isGliding_ == 1)
                reading = v < 20 ? 602 : 616;
            break;
        case 30:
            reading = 588;
            break;
        default:
            break;
    }
    scoreLayer_->setEfficiency(engine::toInt32(reading));
}

}  // namespace nimbrel

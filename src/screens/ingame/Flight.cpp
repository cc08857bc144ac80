/*
 * Runs one tick of the raven's flight: the body turns towards the commanded angle, energy is
 * spent, glide, wind, friction and gravity change the speeds, and the raven then moves and lands
 * once it sinks past ground level. Forward speed lives in the score layer as an amount whose
 * direction is raven_.isNegativeSpeed(); speedY is positive upwards although y grows downwards.
 * Forces must come before motion and motion before landing, because land() resets the height and
 * may clear the speed that travel() uses.
 */
#include "src/screens/ingame/Flight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/layers/ScoreLayer.h"
#include "src/objects/Raven.h"
#include "src/screens/ingame/ListEntry.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::ingame {

using GC = GameConstants;

Flight::Flight(Data& data, engine::Random& random, RavenState& raven, World& world)
    : data_(data), random_(random), raven_(raven), world_(world) {}

// Classes are 30 degrees wide, counted from -60: -45 gives floor(0.5) = 0, -30 gives 1, 0 gives 2
// and 30 gives 3.
int Flight::angleClass(std::int32_t angle) {
    return static_cast<int>(std::floor(angle / 30.0 + 2));
}

// The limits must ascend, since the first one above the speed wins. A speed equal to a limit
// belongs to the next band.
int Flight::speedBand(double speed, const std::vector<std::string>& limits) {
    for (int i = 0; i < 6; ++i)
        if (speed < entry(limits, i)) return i;
    return 6;
}

double Flight::entry(const std::vector<std::string>& list, int index) {
    return listEntry(list, index);
}

double Flight::multiplierAt(const std::vector<std::string>& list, int band, int angleClass) {
    // Six entries per class: a speed past every limit reads the class's last entry rather than
    // the next class's first.
    return entry(list, std::clamp(band, 0, 5) + 6 * angleClass);
}

void Flight::flyingTick() {
    const double f = world_.frameFactor();
    auto& body = world_.ravenBody();
    auto& bird = world_.ravenGraphic();
    auto& score = world_.scoreLayer();
    auto p = body.position();
    // 1.–2.
    world_.legsBody().setPosition({p.x - 15, p.y + 36});
    score.updateData(raven_.energy());
    // 3. Turning towards the commanded angle.
    double rotation = body.angle();
    // With 16.66 ms elapsed this closes a fifteenth of the gap: a 30 degree turn starts with a 2
    // degree step. The steps shrink with the gap, so the snap below one degree ends the turn.
    if (rotation != bird.angleInRadian())
        rotation += (bird.angleInRadian() - rotation) / 10 * (world_.elapsed() / 16.66 / 1.5);
    if (std::abs(rotation * 180 / std::numbers::pi - bird.angle()) < 1) rotation = bird.angleInRadian();
    body.setAngle(rotation);
    // 4. Pose.
    const double r = engine::roundHalfUp(rotation * 180 / std::numbers::pi);
    if (!bird.isDiving()) {
        if (r <= -31) {
            if (bird.mode() != GC::STALL) bird.setMode(GC::STALL);
        } else if (r <= 30) {
            if (bird.mode() != GC::FLY) bird.setMode(GC::FLY);
        }
    }
    // 5.–6.
    world_.newObjects();
    world_.moveActors();
    // 7. Energy and forces.
    const int c = angleClass(bird.angle());
    const double wind = world_.wind();
    if (raven_.energy() > 0) {
        calculateEfficiency();
        if (raven_.isGliding() == 1 && world_.now() - raven_.lastGlideStart() > data_.glideThreshold) {
            if (!raven_.hasGlideStart()) {
                raven_.setGlideStart(true);
                Logger::delayLog();
            }
            raven_.setEnergy(raven_.energy() -
                             (data_.energyAtRest + entry(data_.energyAtGlide, c) * raven_.isGliding()) * f);
            const int b = speedBand(score.speed(), data_.speedRangeLimits);
            const double h = entry(data_.horizontalGlideConstant, c) *
                                 multiplierAt(data_.horizontalGlideMultiplier, b, c) +
                             wind * entry(data_.windMultipliers, c);
            // At frame factor 1, speed 100 and h 4 give 104 when moving right but 96 when moving
            // left; friction lowers the amount both ways.
            score.setSpeed(raven_.isNegativeSpeed() ? score.speed() - h * f : score.speed() + h * f);
            score.setSpeed(score.speed() - entry(data_.friction, c) * f);
            if (body.position().y < GC::GROUND_LEVEL)
                raven_.setSpeedY(raven_.speedY() +
                                 (entry(data_.verticleGlideConstant, c) *
                                      multiplierAt(data_.verticleGlideMultiplier, b, c) +
                                  wind * entry(data_.windVerticleMultipliers, c) - data_.gravity) *
                                     f);
        } else {
            raven_.setEnergy(raven_.energy() - data_.energyAtRest * f);
            const double w = wind * entry(data_.windMultipliers, c) * f;
            score.setSpeed(raven_.isNegativeSpeed() ? score.speed() - w : score.speed() + w);
            score.setSpeed(score.speed() - entry(data_.friction, c) * f);
            if (body.position().y < GC::GROUND_LEVEL) raven_.setSpeedY(raven_.speedY() - data_.gravity * f);
        }
    } else {
        world_.energyRanOut();
    }
    // 8.–10. Climb or sink, levelling off, the ceiling.
    p = body.position();
    const double d = raven_.speedY() / 50 * f;
    // A NaN step is dropped and the height holds: a NaN height would fail both comparisons below
    // and slip past the ceiling and the ground.
    if (!std::isnan(d)) p.y -= d;
    if (world_.now() - raven_.lastClickTime() > 500 && raven_.isGliding() == 0) bird.setAngle(0);
    if (p.y < GC::FLIGHT_CEILING) p.y = GC::FLIGHT_CEILING;
    // 11.–14. Speed cap, horizontal motion, the x limits and the distances. At the left limit
    // the speed is 0, so step 16 turns the raven to the right again.
    if (score.speed() >= data_.maxSpeed) score.setSpeed(data_.maxSpeed);
    const double y = p.y;
    // Must precede land(), which reads the x stored here; the distances also have to count this
    // tick's speed before a soft landing clears it.
    travel(p);
    // 15. Touching the ground.
    if (y > GC::GROUND_LEVEL) land();
    // 16.
    if (score.speed() <= 0) {
        score.setSpeed(0);
        raven_.setNegativeSpeed(false);
    }
}

void Flight::travel(engine::Point p) {
    const double f = world_.frameFactor();
    auto& score = world_.scoreLayer();
    // At the right limit the raven stays put and the scenery scrolls instead. The equality works
    // because the clamp below stores exactly RAVEN_MAXX, so scrolling starts on the tick after the
    // raven arrives there.
    if (!raven_.isNegativeSpeed() && p.x == GC::RAVEN_MAXX)
        world_.setGroundSpeed(score.speed() / 1000);
    else if (raven_.isNegativeSpeed())
        p.x -= score.speed() / 1000 * f;
    else
        p.x += score.speed() / 1000 * f;
    if (p.x <= GC::RAVEN_MINX) {
        raven_.setWalking(false);
        score.setSpeed(0);
        p.x = GC::RAVEN_MINX;
    }
    if (p.x >= GC::RAVEN_MAXX) p.x = GC::RAVEN_MAXX;
    world_.ravenBody().setPosition(p);
    // With maxSpeed 6000 and maxVisibleSpeed 60 the divisor is 400, so speed 2000 adds 5 at frame
    // factor 1. At the left limit the speed is already 0 and neither distance grows.
    score.setScoreDistance(score.scoreDistance() +
                           score.speed() / (data_.maxSpeed / data_.maxVisibleSpeed * 4) * f);
    score.setPixelDistance(score.pixelDistance() + score.speed() / 1000 * f);
}

void Flight::land() {
    auto& body = world_.ravenBody();
    auto& bird = world_.ravenGraphic();
    auto& score = world_.scoreLayer();
    body.setPosition({body.position().x, double(GC::GROUND_LEVEL)});
    double damage = 0;
    if (score.speed() > data_.maxLandingSpeed) {
        if (data_.isSFXOn) {
            // A draw of 0 would round up to 0, so the clamp keeps the number within Hit1 to Hit3.
            const int n = static_cast<int>(std::ceil(random_.next() * 3));
            SoundManager::getInstance().playSound("Hit" + std::to_string(std::clamp(n, 1, 3)));
        }
        bird.setMode(GC::CRASH);
        damage = data_.damageMultiplier * (score.speed() - data_.maxLandingSpeed);
        raven_.setEnergy(raven_.energy() - damage);
        bird.startCrash();
        if (data_.isTutOn) world_.passReachArea();
    } else {
        score.setSpeed(0);
    }
    // Rounding up gives any positive damage a cost of at least 1, so 0 marks a landing without
    // damage. Damage 650 of 10000 is 6.5 percent and is recorded as 7.
    const double cost = std::ceil(damage / data_.maxEnergy * 100);
    if (raven_.endCountedGlide())
        world_.record(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt);
    if (cost == 0) {
        world_.record(GC::EVENT_LAND, std::string(GC::ACTIVITY_GROUND), std::string(GC::ACTOR_GROUND), 1,
                      std::string("EnergyCost=0"));
    } else {
        world_.record(GC::EVENT_LAND, std::string(GC::ACTIVITY_GROUND_MOVING), std::string(GC::ACTOR_GROUND),
                      1, "EnergyCost=" + std::to_string(static_cast<long long>(cost)));
    }
    raven_.setContact("Ground", 1);
    data_.gameState = GC::GROUND;
    raven_.setSpeedY(0);
    world_.setGroundControls(true);
    bird.setAngle(0);
}

void Flight::calculateEfficiency() {
    auto& score = world_.scoreLayer();
    const double wind = world_.wind();
    const bool flapping = world_.now() - raven_.lastClickTime() < 450;
    const double v = std::floor(score.speed() / (data_.maxSpeed / data_.maxVisibleSpeed));
    const bool lift = wind > 1 || world_.inThermal();
    double reading = score.efficiency();
    // The commanded angle picks the reading; angles not listed keep the previous one. In level
    // flapping without lift or strong headwind, v = 14 gives 588, and both formulas meet at 616
    // for v = 28.
    switch (world_.ravenGraphic().angle()) {
        case -45:
            reading = flapping ? 560 : 588;
            break;
        case -30:
            reading = lift ? 616 : 560;
            break;
        case 0:
            if (lift)
                reading = 616;
            else if (wind < -1)
                reading = 560;
            else if (flapping)
                reading = v <= 28 ? 560 + v / 28 * 56 : 616 + (v - 28) / 32 * 28;
            else if (raven_.isGliding() == 1)
                reading = v < 20 ? 602 : 616;
            break;
        case 30:
            reading = 588;
            break;
        default:
            break;
    }
    score.setEfficiency(engine::toInt32(reading));
}

}  // namespace nimbrel::ingame

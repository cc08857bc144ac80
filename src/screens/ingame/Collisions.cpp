// Runs once per tick on the ground and in flight, before the ground or flight step. The legs are
// asked first, so a landing decided in a tick makes the raven stand before its body's contacts
// are read: an obstacle part touched in that tick is no crash.

#include "src/screens/ingame/Collisions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/layers/ScoreLayer.h"
#include "src/objects/Food.h"
#include "src/objects/Hit.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Raven.h"
#include "src/objects/Soaring.h"
#include "src/screens/ingame/ActorBodies.h"
#include "src/screens/ingame/Flight.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::ingame {

using GC = GameConstants;

namespace {

// Landing surfaces count from this long after a take-off, obstacle parts (other than trees) from
// the second value.
constexpr double LANDING_GRACE_MS = 452;
constexpr double OBSTACLE_GRACE_MS = 275;
// A raven that has walked off its surface drops only this long after landing on it.
constexpr double DROP_OFF_DELAY_MS = 1000;
// Crashes costing this percentage of the maximum energy or less are not recorded.
constexpr double CRASH_RECORD_THRESHOLD = 2;
constexpr int TREE = 4;
constexpr int HOUSE = 3;
constexpr int BILLBOARD = 0;
constexpr int BUTTERFLY = 6;
constexpr int DRAGONFLY = 7;

// "Tree2", "House3"; billboards carry no variant.
std::string contactName(const Obstacles& o) {
    const auto type = static_cast<std::size_t>(o.type());
    std::string name = type < GC::ACTOR_OBSTACLES.size() ? std::string(GC::ACTOR_OBSTACLES[type]) : "";
    if (o.type() != BILLBOARD) name += std::to_string(o.type2());
    return name;
}

bool isLanding(const Obstacles& o) {
    return o.part() == "landing";
}

}  // namespace

Collisions::Collisions(Data& data, engine::Random& random, engine::PhysicsSpace& space, RavenState& raven,
                       World& world)
    : data_(data), random_(random), space_(space), raven_(raven), world_(world) {}

void Collisions::newGame() {
    inTreeTrunk_ = 0;
    lastLandTime_ = 0;
    inThermal_ = wasInThermal_ = false;
}

void Collisions::checkCollision() {
    bool noObstacleContact = true;
    bool onLanding = false;
    bool touchingTrunk = false;
    inThermal_ = false;
    auto& scoreLayer = world_.scoreLayer();
    const double score = scoreLayer.scoreDistance();

    // The legs: landing surfaces.
    for (const auto& body : space_.overlapping(world_.legsBody())) {
        const auto o = graphicAs<Obstacles>(*body);
        if (!o || !isLanding(*o)) continue;
        if (score <= 0 || world_.now() - raven_.lastTakeOffTime() <= LANDING_GRACE_MS) continue;
        onLanding = true;
        landOn(*body);
    }

    // The body: obstacles, food, mates and thermals.
    for (const auto& body : space_.overlapping(world_.ravenBody())) {
        if (const auto o = graphicAs<Obstacles>(*body)) {
            if (isLanding(*o)) continue;
            const bool tree = o->type() == TREE;
            if (score <= 0 || !(world_.now() - raven_.lastTakeOffTime() > OBSTACLE_GRACE_MS || tree))
                continue;
            noObstacleContact = false;
            if (data_.gameState != GC::GROUND)
                crashInto(*body);
            else if (raven_.groundHeight() != GC::GROUND_LEVEL && tree)
                touchingTrunk = true;
        } else if (graphicAs<Food>(*body)) {
            touchFood(body);
        } else if (graphicAs<Mate>(*body)) {
            touchMate(body);
        } else if (graphicAs<Soaring>(*body)) {
            if (data_.gameState == GC::FLYING) liftInThermal();
        }
    }

    // Entering and leaving a thermal.
    if (inThermal_ && !wasInThermal_) {
        wasInThermal_ = true;
        world_.record(GC::EVENT_THERMAL_START, world_.calculateActivity(), raven_.contact(),
                      raven_.lastContactID(), std::nullopt);
    } else if (!inThermal_ && wasInThermal_) {
        wasInThermal_ = false;
        world_.record(GC::EVENT_THERMAL_END, world_.calculateActivity(), raven_.contact(),
                      raven_.lastContactID(), std::nullopt);
    }

    // A tree trunk blocks the side the raven walked into it from until it is free again.
    if (touchingTrunk) {
        if (inTreeTrunk_ == 0) {
            inTreeTrunk_ = raven_.isNegativeSpeed() ? 1 : 2;
            raven_.setWalking(false);
            world_.setGroundSpeed(0);
            scoreLayer.setSpeed(0);
        }
    } else {
        inTreeTrunk_ = 0;
    }

    // The hit effect fades once the contact is over.
    auto* hit = world_.hit();
    if (hit && noObstacleContact && hit->alpha() > 0) hit->setAlpha(hit->alpha() - 0.04);

    // Standing on a raised surface is no obstacle contact for the controls.
    if (data_.gameState == GC::GROUND && world_.ravenBody().position().y != GC::GROUND_LEVEL)
        noObstacleContact = true;
    world_.showFlightButtons(noObstacleContact);

    // Walked off the surface: the ground is the floor again, and the next ground step drops.
    if (!onLanding && world_.now() - lastLandTime_ > DROP_OFF_DELAY_MS && !raven_.isMating()) {
        if (raven_.hasWalkStart() && data_.gameState == GC::GROUND &&
            raven_.groundHeight() != GC::GROUND_LEVEL) {
            world_.record(GC::EVENT_WALK_END, std::string(GC::ACTIVITY_GROUND_MOVING), raven_.contact(),
                          raven_.lastContactID(), std::nullopt);
            raven_.setWalkStart(false);
            raven_.setWalking(false);
            world_.forgetInputChoice();
        }
        raven_.setGroundHeight(GC::GROUND_LEVEL);
    }
}

void Collisions::landOn(const engine::PhysicsBody& landing) {
    auto& body = world_.ravenBody();
    if (!(raven_.speedY() < 0 && world_.scoreLayer().speed() < data_.maxLandingSpeed))
        return;  // passes through
    const auto o = graphicAs<Obstacles>(landing);
    lastLandTime_ = world_.now();
    raven_.setGroundHeight(engine::toInt32(body.position().y));
    raven_.setSpeedY(0);
    // Roofs have no room to walk; branches and billboards do.
    world_.setGroundControls(o->type() != HOUSE);
    world_.ravenGraphic().setAngle(0);
    data_.gameState = GC::GROUND;
    raven_.setContact(contactName(*o), o->id());
    if (raven_.endCountedGlide())
        world_.record(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt);
    world_.recordAt(GC::EVENT_LAND, std::string(GC::ACTIVITY_GROUND), raven_.contact(),
                    raven_.lastContactID(), std::string("EnergyCost=0"), 0,
                    body.angle() * 180 / std::numbers::pi);
}

void Collisions::crashInto(const engine::PhysicsBody& obstacle) {
    const auto o = graphicAs<Obstacles>(obstacle);
    auto& score = world_.scoreLayer();
    const double damage = data_.collisionDamage * score.speed();
    raven_.setEnergy(raven_.energy() - damage);
    const double cost = std::ceil(damage / data_.maxEnergy * 100);
    raven_.setContact(contactName(*o), o->id());
    if (cost > CRASH_RECORD_THRESHOLD)
        world_.record(GC::EVENT_CRASH, std::string(GC::ACTIVITY_AIR), raven_.contact(),
                      raven_.lastContactID(), "EnergyCost=" + recordNumber(cost));
    if (data_.isSFXOn) {
        const int n = std::clamp(engine::randomInt1(random_.next(), 3), 1, 3);
        SoundManager::getInstance().playSound("Hit" + std::to_string(n));
    }
    if (auto* hit = world_.hit()) {
        const auto p = world_.ravenBody().position();
        hit->setPosition(p.x, p.y);
        hit->setVisible(true);
        hit->setAlpha(hit->alpha() - 0.02);
        if (hit->alpha() <= 0) {
            hit->reset();
            hit->setAlpha(1);
        }
    }
    // Thrown back to the left.
    world_.setGroundSpeed(0);
    raven_.setNegativeSpeed(true);
    score.setSpeed(std::max(35.0, score.speed() / 2 + 2 * Flight::entry(data_.friction, 3)));
    const double vy = raven_.speedY();
    if (vy < 0)
        raven_.setSpeedY(vy + std::max(1.5 * std::abs(vy) + 65, 65.0));
    else
        raven_.setSpeedY(vy - (1.5 * std::abs(vy) + 10));
    if (data_.isTutOn) world_.passReachArea();
    raven_.clearContact();
}

void Collisions::touchFood(const std::shared_ptr<engine::PhysicsBody>& body) {
    const auto food = graphicAs<Food>(*body);
    if (food->type() == BUTTERFLY || food->type() == DRAGONFLY) {
        // Insects are snapped up whole, in the air or standing. The energy before the gain is
        // the one a meal under way reports its gain from, too.
        raven_.setOldEnergy(raven_.energy());
        raven_.setEnergy(std::min<double>(raven_.energy() + food->totalenergy(), data_.maxEnergy));
        if (data_.isSFXOn) {
            auto& sounds = SoundManager::getInstance();
            sounds.stopSound("RavenEatingWhileFlying");
            sounds.playSound("RavenEatingWhileFlying");
        }
        world_.record(GC::EVENT_EAT_END, std::string(GC::ACTIVITY_AIR_EATING), raven_.contact(),
                      raven_.lastContactID(),
                      foodData(*body) + "|EnergyGain=" +
                          recordNumber(std::ceil(double(raven_.energy() - raven_.oldEnergy()) /
                                                 data_.maxEnergy * 100)) +
                          "|PercentageEaten=100");
        world_.record(GC::EVENT_OBJECT_DEPART, world_.calculateActivity(), raven_.contact(),
                      raven_.lastContactID(), foodData(*body));
        removeFood(space_, *body, false);
        return;
    }
    if (food->movementSpeed() != 0) {
        food->stopFood();  // caught: it lies still until eaten
        return;
    }
    if (data_.gameState == GC::GROUND && world_.scoreLayer().speed() == 0 && !raven_.isEating() &&
        !raven_.isWalking()) {
        raven_.setEating(true);
        raven_.setOldEnergy(raven_.energy());
        raven_.setEnergyChange(0);
        world_.record(GC::EVENT_EAT_START, std::string(GC::ACTIVITY_GROUND_EATING), raven_.contact(),
                      raven_.lastContactID(), foodData(*body));
        raven_.setCurEatingFood(body);
    }
}

void Collisions::touchMate(const std::shared_ptr<engine::PhysicsBody>& body) {
    const auto mate = graphicAs<Mate>(*body);
    if (!(world_.scoreLayer().speed() == 0 && !raven_.isMating() && mate->mateTime() > 0 &&
          data_.gameState == GC::GROUND && raven_.canMate()))
        return;
    raven_.setMating(true);
    raven_.setCurMate(body);
    auto& bird = world_.ravenGraphic();
    bird.changeRavenFlappingSpeed(25);
    bird.startMating();
    mate->startMating();
    const auto m = body->position();
    world_.ravenBody().setPosition({std::min(double(GC::RAVEN_MAXX), m.x + 2), m.y - 20});
    raven_.setGroundHeight(engine::toInt32(m.y - 20));
    raven_.setEnergyChange(0);
    world_.recordAt(GC::EVENT_MATE_START, std::string(GC::ACTIVITY_GROUND_MATING), raven_.contact(),
                    raven_.lastContactID(), std::nullopt, 0, 0);
}

void Collisions::liftInThermal() {
    inThermal_ = true;
    if (world_.ravenBody().position().y > GC::LIFT_CEILING)
        raven_.setSpeedY(raven_.speedY() + Flight::entry(data_.soaringUplifts,
                                                         Flight::angleClass(world_.ravenGraphic().angle())) *
                                               world_.frameFactor());
    else if (raven_.speedY() > data_.maxVerticleSpeed)
        raven_.setSpeedY(data_.maxVerticleSpeed);
}

}  // namespace nimbrel::ingame

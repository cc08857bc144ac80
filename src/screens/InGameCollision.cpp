// Contacts of the raven and its legs with the world: landing surfaces, crashes, tree trunks,
// food, mates and thermals. Runs once per tick on the ground and in flight, before the ground or
// flight step. The legs are asked first, so a landing decided in a tick makes the raven stand
// before its body's contacts are read: an obstacle part touched in that tick is no crash.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/PhysicsData.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/UILayer.h"
#include "src/objects/Food.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Hit.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Raven.h"
#include "src/objects/Soaring.h"
#include "src/screens/InGame.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

using GC = GameConstants;

namespace {

// Landing surfaces count from this long after a take-off, obstacle parts (other than trees) from
// the second value.
constexpr double LANDING_GRACE_MS = 452;
// Shorter than the landing grace: 300 ms after a take-off a house wall already counts while its
// roof is still ignored.
constexpr double OBSTACLE_GRACE_MS = 275;
// A raven that has walked off its surface drops only this long after landing on it.
constexpr double DROP_OFF_DELAY_MS = 1000;
// Crashes costing this percentage of the maximum energy or less are not recorded.
constexpr double CRASH_RECORD_THRESHOLD = 2;
// The first three are compared with Obstacles::type(), the last two with Food::type(), so the two
// groups belong to separate numberings.
constexpr int TREE = 4;
constexpr int HOUSE = 3;
constexpr int BILLBOARD = 0;
constexpr int BUTTERFLY = 6;
constexpr int DRAGONFLY = 7;

// Doubles as the type test of this file: the result is null when the body has no user data or its
// graphic is of another class, and checkCollision picks the handler by the first cast that
// succeeds.
template <class T>
std::shared_ptr<T> graphicAs(const engine::PhysicsBody& body) {
    const auto* data = PhysicsData::userData(body);
    return data ? std::dynamic_pointer_cast<T>(data->graphic) : nullptr;
}

// "Tree2", "House3"; billboards carry no variant.
std::string contactName(const Obstacles& o) {
    // A negative type would turn into a huge index here, so the single size check below covers
    // both ends and leaves the name empty.
    const auto type = static_cast<std::size_t>(o.type());
    std::string name = type < GC::ACTOR_OBSTACLES.size() ? std::string(GC::ACTOR_OBSTACLES[type]) : "";
    if (o.type() != BILLBOARD) name += std::to_string(o.type2());
    return name;
}

// Splits the obstacle parts between the two loops of checkCollision: the legs react to landing
// parts alone, the body to all the others.
bool isLanding(const Obstacles& o) {
    return o.part() == "landing";
}

}  // namespace

// Gives an empty string for a body without food. It reads the graphic through the body, so it has
// to be called before removeFood.
std::string InGame::foodData(const engine::PhysicsBody& body) {
    const auto food = graphicAs<Food>(body);
    if (!food) return {};
    const auto type = static_cast<std::size_t>(food->type());
    const std::string name = type < GC::ACTOR_FOOD.size() ? std::string(GC::ACTOR_FOOD[type]) : "";
    return "ActorID=" + name + "|InstanceID=" + std::to_string(food->id());
}

// Rounds to a whole number. The callers pass results of std::ceil, which yields −0 for values
// between −1 and 0, hence the correction below.
std::string InGame::recordNumber(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f", v + 0.0);  // + 0.0 turns −0 into 0
    return buf;
}

// Collects contact flags in two passes, legs then body, and afterwards turns them into state
// changes. The order matters: landOn may switch the game to GROUND, and the body pass reads that
// state to choose between a crash and a trunk contact.
void InGame::checkCollision() {
    bool noObstacleContact = true;
    bool onLanding = false;
    bool touchingTrunk = false;
    // Cleared on each call and set again by liftInThermal; wasInThermal_ keeps the previous
    // answer, so the difference marks entry and exit.
    inThermal_ = false;
    const double score = scoreLayer_->scoreDistance();

    // The legs: landing surfaces.
    for (const auto& body : space_.overlapping(*legs_)) {
        const auto o = graphicAs<Obstacles>(*body);
        if (!o || !isLanding(*o)) continue;
        // Without the grace time the surface just left could catch the raven again. At exactly 452
        // ms it is still ignored.
        if (score <= 0 || now() - ravenState_.lastTakeOffTime() <= LANDING_GRACE_MS) continue;
        // Set even if landOn then refuses the landing. A raven already standing has no downward
        // speed and is refused each time, yet this flag keeps its raised floor from being taken
        // away below.
        onLanding = true;
        landOn(*body);
    }

    // The body: obstacles, food, mates and thermals.
    for (const auto& body : space_.overlapping(*raven_)) {
        if (const auto o = graphicAs<Obstacles>(*body)) {
            if (isLanding(*o)) continue;
            const bool tree = o->type() == TREE;
            // Trees are exempt from the grace time but not from the distance test: 200 ms after a
            // take-off a house part is ignored while a tree counts.
            if (score <= 0 || !(now() - ravenState_.lastTakeOffTime() > OBSTACLE_GRACE_MS || tree)) continue;
            noObstacleContact = false;
            // In every state but GROUND the contact is a crash. On the ground it has an effect
            // beyond the flag only for a tree, and only while the raven's floor is a raised one.
            if (data_.gameState != GC::GROUND)
                crashInto(*body);
            else if (ravenState_.groundHeight() != GC::GROUND_LEVEL && tree)
                touchingTrunk = true;
        } else if (graphicAs<Food>(*body)) {
            touchFood(body);
        } else if (graphicAs<Mate>(*body)) {
            touchMate(body);
        } else if (graphicAs<Soaring>(*body)) {
            // On the ground or in the tutorial state inThermal_ stays false, so landing inside a
            // thermal is recorded as leaving it.
            if (data_.gameState == GC::FLYING) liftInThermal();
        }
    }

    // Entering and leaving a thermal.
    if (inThermal_ && !wasInThermal_) {
        wasInThermal_ = true;
        record(GC::EVENT_THERMAL_START, calculateActivity(), ravenState_.contact(),
               ravenState_.lastContactID(), std::nullopt);
    } else if (!inThermal_ && wasInThermal_) {
        wasInThermal_ = false;
        record(GC::EVENT_THERMAL_END, calculateActivity(), ravenState_.contact(), ravenState_.lastContactID(),
               std::nullopt);
    }

    // A tree trunk blocks the side the raven walked into it from until it is free again.
    if (touchingTrunk) {
        // The side is fixed at first contact, 1 when moving left and 2 when moving right. Motion
        // is stopped just that once; stopping it on each tick would also hold a raven that walks
        // away from the trunk.
        if (inTreeTrunk_ == 0) {
            inTreeTrunk_ = ravenState_.isNegativeSpeed() ? 1 : 2;
            ravenState_.setWalking(false);
            bg_->setSpeed(0);
            scoreLayer_->setSpeed(0);
        }
    } else {
        inTreeTrunk_ = 0;
    }

    // The hit effect fades once the contact is over.
    if (hit_ && noObstacleContact && hit_->alpha() > 0) hit_->setAlpha(hit_->alpha() - 0.04);

    // Standing on a raised surface is no obstacle contact for the controls.
    if (data_.gameState == GC::GROUND && raven_->position().y != GC::GROUND_LEVEL) noObstacleContact = true;
    showFlightButtons(noObstacleContact);

    // Walked off the surface: the ground is the floor again, and the next ground step drops.
    if (!onLanding && now() - lastLandTime_ > DROP_OFF_DELAY_MS && !ravenState_.isMating()) {
        // The open walk is closed before the ground height is reset, because the raised height is
        // what shows that the raven was walking on a surface. A mating raven is left out, since
        // touchMate gives it a floor of its own.
        if (ravenState_.hasWalkStart() && data_.gameState == GC::GROUND &&
            ravenState_.groundHeight() != GC::GROUND_LEVEL) {
            record(GC::EVENT_WALK_END, std::string(GC::ACTIVITY_GROUND_MOVING), ravenState_.contact(),
                   ravenState_.lastContactID(), std::nullopt);
            ravenState_.setWalkStart(false);
            ravenState_.setWalking(false);
            // Drops the latched input, so a finger still held down no longer stands for the button
            // it first pressed.
            mouseChoice_ = "no choice";
        }
        ravenState_.setGroundHeight(GC::GROUND_LEVEL);
    }
}

// The body must carry an Obstacles graphic, which checkCollision has tested before the call.
void InGame::landOn(const engine::PhysicsBody& landing) {
    // Negative speedY is downward. A raven that rises, or whose forward speed is at or above the
    // limit, does not land.
    if (!(ravenState_.speedY() < 0 && scoreLayer_->speed() < data_.maxLandingSpeed))
        return;  // passes through
    const auto o = graphicAs<Obstacles>(landing);
    lastLandTime_ = now();
    // The floor is taken from the raven's own height, not from the surface, so it rests where the
    // contact found it.
    ravenState_.setGroundHeight(engine::toInt32(raven_->position().y));
    // Zero speed also makes the next call fail the test at the top, so one landing is recorded
    // once.
    ravenState_.setSpeedY(0);
    // Roofs have no room to walk; branches and billboards do.
    const bool walkable = o->type() != HOUSE;
    groundUI_->setVisible(walkable);
    uiButtons_[4]->setTouchable(walkable);
    uiButtons_[5]->setTouchable(walkable);
    ravenGraphic_->setAngle(0);
    data_.gameState = GC::GROUND;
    // Must come before the landing record, which reads the contact back from ravenState_.
    ravenState_.setContact(contactName(*o), o->id());
    // An open glide is closed first, so the log shows the end of the glide before the landing.
    if (ravenState_.hasGlideStart()) {
        ravenState_.setGlideStart(false);
        ravenState_.setGliding(0);
        record(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt);
    }
    // The physics angle is in radians and is logged in degrees: π/6 becomes 30.
    recordAt(GC::EVENT_LAND, std::string(GC::ACTIVITY_GROUND), ravenState_.contact(),
             ravenState_.lastContactID(), std::string("EnergyCost=0"), 0,
             raven_->angle() * 180 / std::numbers::pi);
}

void InGame::crashInto(const engine::PhysicsBody& obstacle) {
    const auto o = graphicAs<Obstacles>(obstacle);
    auto& score = *scoreLayer_;
    // Damage grows with forward speed. The cost is its share of the maximum energy rounded up, so
    // with a maximum of 200 a damage of 4 gives 2 and goes unrecorded, while 5 gives 2.5, becomes
    // 3 and is recorded. The energy is lost in both cases.
    const double damage = data_.collisionDamage * score.speed();
    ravenState_.setEnergy(ravenState_.energy() - damage);
    const double cost = std::ceil(damage / data_.maxEnergy * 100);
    ravenState_.setContact(contactName(*o), o->id());
    if (cost > CRASH_RECORD_THRESHOLD)
        record(GC::EVENT_CRASH, std::string(GC::ACTIVITY_AIR), ravenState_.contact(),
               ravenState_.lastContactID(), "EnergyCost=" + recordNumber(cost));
    if (data_.isSFXOn) {
        const int n = std::clamp(engine::randomInt1(app_.random().next(), 3), 1, 3);
        SoundManager::getInstance().playSound("Hit" + std::to_string(n));
    }
    if (hit_) {
        const auto p = raven_->position();
        hit_->setPosition(p.x, p.y);
        hit_->setVisible(true);
        // Each crash tick dims the effect a little, and once it is used up it starts again at full
        // strength. checkCollision fades it twice as fast after the contact ends.
        hit_->setAlpha(hit_->alpha() - 0.02);
        if (hit_->alpha() <= 0) {
            hit_->reset();
            hit_->setAlpha(1);
        }
    }
    // Thrown back to the left.
    bg_->setSpeed(0);
    ravenState_.setNegativeSpeed(true);
    // The score speed is a magnitude; its direction is the flag set above. With a friction entry
    // of 5, a speed of 200 becomes 110, while 40 would give 30 and is raised to 35.
    score.setSpeed(std::max(35.0, score.speed() / 2 + 2 * entry(data_.friction, 3)));
    // The vertical speed is reversed. Falling at −100 turns into −100 + 215 = 115 upward; rising
    // at 100 turns into 100 − 160 = −60.
    if (ravenState_.speedY() < 0)
        ravenState_.setSpeedY(ravenState_.speedY() +
                              (std::max(1.5 * std::abs(ravenState_.speedY()) + 65, 65.0)));
    else
        ravenState_.setSpeedY(ravenState_.speedY() - (1.5 * std::abs(ravenState_.speedY()) + 10));
    if (data_.isTutOn) tutorial_.passReachArea();
    // The contact was set for the crash record; cleared here, it does not linger into later ones.
    ravenState_.clearContact();
}

void InGame::touchFood(const std::shared_ptr<engine::PhysicsBody>& body) {
    const auto food = graphicAs<Food>(*body);
    if (food->type() == BUTTERFLY || food->type() == DRAGONFLY) {
        // Insects are snapped up whole, in the air or standing.
        ravenState_.setOldEnergy(ravenState_.energy());
        // The cap also limits the recorded gain, which is taken from the energy before and after:
        // with 95 of 100, food worth 10 is logged as 5 percent.
        ravenState_.setEnergy(std::min<double>(ravenState_.energy() + food->totalenergy(), data_.maxEnergy));
        if (data_.isSFXOn) {
            auto& sounds = SoundManager::getInstance();
            sounds.stopSound("RavenEatingWhileFlying");
            sounds.playSound("RavenEatingWhileFlying");
        }
        record(GC::EVENT_EAT_END, std::string(GC::ACTIVITY_AIR_EATING), ravenState_.contact(),
               ravenState_.lastContactID(),
               foodData(*body) + "|EnergyGain=" +
                   recordNumber(std::ceil(double(ravenState_.energy() - ravenState_.oldEnergy()) /
                                          data_.maxEnergy * 100)) +
                   "|PercentageEaten=100");
        record(GC::EVENT_OBJECT_DEPART, calculateActivity(), ravenState_.contact(),
               ravenState_.lastContactID(), foodData(*body));
        // Comes last because both records above still read the food from this body.
        removeFood(*body, false);
        return;
    }
    if (food->movementSpeed() != 0) {
        food->stopFood();  // caught: it lies still until eaten
        return;
    }
    // Reached by food that is already still. The raven must stand without walking, and the eating
    // flag keeps a lasting contact from starting the meal again.
    if (data_.gameState == GC::GROUND && scoreLayer_->speed() == 0 && !ravenState_.isEating() &&
        !ravenState_.isWalking()) {
        ravenState_.setEating(true);
        ravenState_.setOldEnergy(ravenState_.energy());
        ravenState_.setEnergyChange(0);
        record(GC::EVENT_EAT_START, std::string(GC::ACTIVITY_GROUND_EATING), ravenState_.contact(),
               ravenState_.lastContactID(), foodData(*body));
        // Keeps a shared reference to the body, which is why the body is passed as a shared
        // pointer. No energy is added here.
        ravenState_.setCurEatingFood(body);
    }
}

void InGame::touchMate(const std::shared_ptr<engine::PhysicsBody>& body) {
    const auto mate = graphicAs<Mate>(*body);
    // canMate is false while a finger is down and true after its release, so a raven under control
    // does not start mating.
    if (!(scoreLayer_->speed() == 0 && !ravenState_.isMating() && mate->mateTime() > 0 &&
          data_.gameState == GC::GROUND && ravenState_.canMate()))
        return;
    ravenState_.setMating(true);
    ravenState_.setCurMate(body);
    ravenGraphic_->changeRavenFlappingSpeed(25);
    ravenGraphic_->startMating();
    mate->startMating();
    const auto m = body->position();
    // Places the raven 2 to the right of and 20 above the mate, within its rightmost position.
    // With the mate at (300, 500) it moves to (302, 480), and the floor is set to the same 480 so
    // that it does not drop.
    raven_->setPosition({std::min(double(GC::RAVEN_MAXX), m.x + 2), m.y - 20});
    ravenState_.setGroundHeight(engine::toInt32(m.y - 20));
    ravenState_.setEnergyChange(0);
    recordAt(GC::EVENT_MATE_START, std::string(GC::ACTIVITY_GROUND_MATING), ravenState_.contact(),
             ravenState_.lastContactID(), std::nullopt, 0, 0);
}

void InGame::liftInThermal() {
    inThermal_ = true;
    // Height y grows downward, so this means below the ceiling. There the uplift for the present
    // wing angle is added, scaled by the frame time factor; at the ceiling or above no lift is
    // added and the climb is merely limited.
    if (raven_->position().y > GC::LIFT_CEILING)
        ravenState_.setSpeedY(
            ravenState_.speedY() +
            (entry(data_.soaringUplifts, angleClass(ravenGraphic_->angle())) * frameFactor()));
    else if (ravenState_.speedY() > data_.maxVerticleSpeed)
        ravenState_.setSpeedY(data_.maxVerticleSpeed);
}

void InGame::showFlightButtons(bool noObstacleContact) {
    // While the raven scrapes an obstacle it can neither flap nor steer.
    uiContainer_->setTouchable(noObstacleContact);
    if (data_.isTutOn) return;
    auto& fourth = *uiButtons_[3];
    if (noObstacleContact && fourth.currentFrame() == 1) {
        for (int i = 0; i < 4; ++i)
            if (uiButtons_[static_cast<std::size_t>(i)]->touchable())
                uiButtons_[static_cast<std::size_t>(i)]->setCurrentFrame(0);
    } else if (!noObstacleContact && fourth.currentFrame() == 0) {
        for (int i = 0; i < 4; ++i)
            uiButtons_[static_cast<std::size_t>(i)]->setCurrentFrame(1);
    }
}

// The graphic goes first, then the body leaves the space, which happens even if the body carries
// no food. With emptyGraphic the children of the graphic are dropped too.
void InGame::removeFood(engine::PhysicsBody& body, bool emptyGraphic) {
    if (const auto food = graphicAs<Food>(body)) {
        food->remove();
        if (emptyGraphic) food->removeChildren();
        food->removeFromParent();
    }
    space_.remove(body);
}

// The caller supplies speed and angle, since a landing or mating is logged with speed 0 whatever
// the score layer holds. Energy is logged as a percentage rounded up: 151 of 200 gives 76.
void InGame::recordAt(std::uint32_t eventID, std::optional<std::string> activity,
                      std::optional<std::string> contact, std::int32_t contactID,
                      std::optional<std::string> data, double speed, double angle) const {
    const auto p = raven_->position();
    Logger::logData(eventID, wind_.wind(), scoreLayer_->pixelDistance(), scoreLayer_->scoreDistance(),
                    std::ceil(double(ravenState_.energy()) / data_.maxEnergy * 100), p.x, p.y,
                    scoreLayer_->efficiency(), speed, angle, std::move(activity), difficulty(),
                    static_cast<std::uint32_t>(scoreLayer_->multiplier()), space_.bodies(),
                    std::move(contact), contactID, std::move(data));
}

}  // namespace nimbrel

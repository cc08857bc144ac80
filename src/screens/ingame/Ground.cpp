/*
 * Advances the raven by one frame while it is on the ground. groundTick settles speed and pose
 * first, handing a meal to eatStep or a mating to mateStep, then moves the world, takes the
 * frame's energy and friction, and moves the body last. The steps pass data through shared
 * objects: energy, contact and the eating and mating flags sit in RavenState, the horizontal speed
 * in ScoreLayer. When the body ends up above its surface, dropIntoFlight switches the game state
 * to flying. interruptMealAndMating closes both activities early, without finishing them.
 */
#include "src/screens/ingame/Ground.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/layers/ScoreLayer.h"
#include "src/objects/Food.h"
#include "src/objects/Mate.h"
#include "src/objects/Raven.h"
#include "src/screens/ingame/ActorBodies.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::ingame {

using GC = GameConstants;

namespace {

// A walk is announced once its press has lasted this long.
constexpr double WALK_HOLD_MS = 200;
// Food with this much energy left or less is not eaten further.
constexpr double FOOD_LEFT_UNEATEN = 20;
// Where the score display shows the score: the excess-energy particles fly there.
constexpr double SCORE_X = 365, SCORE_Y = 90;
// Above this speed (a crash landing) the ground takes a tenth of it per unit of frame factor.
constexpr double SLIDE_SPEED = 3000;

// Draws a whole number from 1 to n; the clamp holds the edges, since the result becomes part of a
// sound's name.
int randomWhole(engine::Random& random, int n) {
    return std::clamp(engine::randomInt1(random.next(), n), 1, n);
}

}  // namespace

// Keeps references only, so all five arguments must outlive this object.
Ground::Ground(Data& data, engine::Random& random, engine::PhysicsSpace& space, RavenState& raven,
               World& world)
    : data_(data), random_(random), space_(space), raven_(raven), world_(world) {}

void Ground::groundTick() {
    const double f = world_.frameFactor();
    auto& body = world_.ravenBody();
    auto& score = world_.scoreLayer();
    auto& bird = world_.ravenGraphic();
    auto p = body.position();
    // 1.–3. Legs, caws, the energy display and the body's rotation.
    world_.legsBody().setPosition({p.x - 15, p.y + 36});
    // With sound off the countdown stands still, and it resumes where it stopped.
    if (data_.isSFXOn) {
        if (nextRavenVoice_ <= 0) {
            SoundManager::getInstance().playSound("RavenCaw" + std::to_string(randomWhole(random_, 15)));
            // A value from 200 to 700, which at 0.5 a step means 400 to 1400 ground steps of
            // silence.
            nextRavenVoice_ = random_.next() * 500 + 200;
        } else {
            nextRavenVoice_ -= 0.5;  // per frame, whatever the frame time
        }
    }
    score.updateData(raven_.energy());
    body.setAngle(bird.angleInRadian());

    // 4. Walking, and the slide after a hop coming to rest.
    if (raven_.isWalking()) {
        // While hasWalkStart is set this does not run again, so a long press is announced once.
        if (world_.now() - raven_.groundPressTime() > WALK_HOLD_MS && !raven_.hasWalkStart()) {
            raven_.setWalkStart(true);
            Logger::delayLog();
        }
        // Walking pushes, and costs energy, only below half the hop distance; a faster slide is
        // left to friction.
        if (score.speed() < data_.hopDistance / 2) {
            raven_.setEnergy(raven_.energy() - data_.groundWalkEnergy * f);
            score.setSpeed(score.speed() + 100 * f);
        }
    } else if (bird.canWalk()) {
        score.setSpeed(0);
    }

    // 5.–7. Eating, mating or the walking pose.
    if (raven_.isEating()) {
        eatStep();
    } else if (raven_.isMating()) {
        mateStep();
    } else if (bird.canWalk()) {
        bird.setMode(GC::WALK);
    }

    // 8.
    bird.setIsDiving(false);
    if (score.speed() == 0) bird.stopWalking();

    // 9.–10. New objects (or the tutorial), and the world moves.
    if (world_.newObjects()) return;
    // Reached only if newObjects has not taken the game back to a bubble; otherwise the step ends
    // before any resting cost, friction or motion.
    world_.moveActors();

    // 11. Resting cost and ground friction.
    if (raven_.energy() > 0) {
        raven_.setEnergy(raven_.energy() - data_.energyAtRest * f);
        // A fast slide brakes in proportion to its speed: 4000 at frame factor 1 loses 400 and
        // becomes 3600. Below the threshold the loss no longer depends on the speed.
        if (score.speed() < SLIDE_SPEED)
            score.setSpeed(score.speed() - data_.frictionOnGround * f);
        else
            score.setSpeed(score.speed() - score.speed() / 10 * f);
        score.setEfficiency(GC::EFFICIENCY_DISABLED);
    } else {
        world_.energyRanOut();
    }

    // 12.–13. Vertical motion; above its surface the raven drops into the air.
    p = body.position();
    // y grows downwards, so a positive speedY lifts the body: 100 at frame factor 1 takes 2 from
    // y.
    p.y -= raven_.speedY() / 50 * f;
    body.setPosition(p);
    if (p.y < raven_.groundHeight()) {
        dropIntoFlight();
    } else {
        // groundHeight is the body's y when standing, so sinking past the surface is undone in the
        // same step.
        p.y = raven_.groundHeight();
        body.setPosition(p);
    }

    // 14.–16. Horizontal motion, the x limits and the distances, as in flight.
    world_.travel(body.position());
}

// Runs once per ground step while the eating flag is set: it moves one bite from food to raven, or
// closes the meal once too little is left. If the food's graphic cannot be found, eating ends
// without a record.
void Ground::eatStep() {
    auto& score = world_.scoreLayer();
    auto& bird = world_.ravenGraphic();
    if (bird.mode() != GC::EAT) bird.setMode(GC::EAT);
    const auto& body = raven_.curEatingFood();
    const auto food = body ? graphicAs<Food>(*body) : nullptr;
    if (!food) {
        raven_.setEating(false);
        return;
    }
    if (food->energy() > FOOD_LEFT_UNEATEN) {
        if (data_.isSFXOn) SoundManager::getInstance().playSound("RavenEating");
        // The whole item is eaten in `time` seconds.
        const double bite = food->totalenergy() / food->time() * (world_.elapsed() / 16.66 / 60);
        // With totalenergy 600, time 5 and 16.66 ms elapsed, the bite is 600 / 5 / 60 = 2.
        // energyChange sums the bites even when energy is capped below, so the eaten percentage
        // does not suffer from a full raven.
        food->setEnergy(food->energy() - bite);
        raven_.setEnergyChange(raven_.energyChange() + bite);
        raven_.setEnergy(raven_.energy() + bite);
        if (raven_.energy() > data_.maxEnergy) {
            // Energy beyond the maximum turns into score; its particles fly to the score.
            raven_.setEnergy(data_.maxEnergy);
            score.stopEnergyEffect();
            score.setScoreDistance(score.scoreDistance() + bite / 10);
            score.glowScoreText();
            auto& excess = world_.excessParticle();
            const auto at = body->position();
            excess.setEmitterX(at.x);
            excess.setEmitterY(at.y);
            // The angle is set only when the emitter starts; later bites move just its position.
            if (!excess.isEmitting()) {
                // atan covers only -90 to 90 degrees, so the side is restored here. For food below
                // the score, (465, 190) gives 45 and so 225, up and left; (265, 190) gives -45 and
                // so 315, up and right.
                const double a = std::atan((at.y - SCORE_Y) / (at.x - SCORE_X)) * 180 / std::numbers::pi;
                excess.setEmitAngle(a >= 0 ? 180 + a : 360 + a);
                excess.start();
            }
        } else {
            score.startEnergyEffect();
        }
        return;
    }
    // The meal ends; what is left is never eaten.
    world_.record(
        GC::EVENT_EAT_END, std::string(GC::ACTIVITY_GROUND_EATING), raven_.contact(), raven_.lastContactID(),
        foodData(*body) + "|EnergyGain=" +
            recordNumber(std::ceil(double(raven_.energy() - raven_.oldEnergy()) / data_.maxEnergy * 100)) +
            "|PercentageEaten=" + recordNumber(std::ceil(raven_.energyChange() / food->totalenergy() * 100)));
    // Both records need the contact, the food and energyChange, so they come before the clearing
    // below.
    world_.record(GC::EVENT_OBJECT_DEPART, world_.calculateActivity(), raven_.contact(),
                  raven_.lastContactID(), foodData(*body));
    raven_.setEnergyChange(0);
    world_.excessParticle().stop();
    score.stopGlow();
    score.stopEnergyEffect();
    removeFood(space_, *body, true);
    // body may refer to the very field cleared here, so its last use has to come before this line.
    raven_.setCurEatingFood(nullptr);
    raven_.setEating(false);
}

// Counts the mate's time down one step at a time, charging energy, and on a later step with no
// time left closes the mating as a success.
void Ground::mateStep() {
    auto& bird = world_.ravenGraphic();
    if (bird.mode() != GC::MATE) bird.setMode(GC::MATE);
    const auto mate = raven_.curMate() ? graphicAs<Mate>(*raven_.curMate()) : nullptr;
    if (!mate) {
        raven_.setMating(false);
        return;
    }
    const double f = world_.frameFactor();
    if (mate->mateTime() > 0) {
        mate->setMateTime(engine::toInt32(mate->mateTime() - f));
        // The rate spreads mateEnergy over timeForMate * 30 units of frame factor.
        const double cost = data_.mateEnergy / (data_.timeForMate * 30) * f;
        raven_.setEnergy(raven_.energy() - cost);
        raven_.setEnergyChange(raven_.energyChange() + cost);
        if (data_.isSFXOn) SoundManager::getInstance().playSound("RavenMating");
        return;
    }
    // Completed: one more to the multiplier, and the mate flies off.
    auto& score = world_.scoreLayer();
    score.setMultiplier(score.multiplier() + 1);
    world_.record(
        GC::EVENT_MATE_END, std::string(GC::ACTIVITY_GROUND_MATING), raven_.contact(), raven_.lastContactID(),
        "EnergyCost=" + recordNumber(std::ceil(double(raven_.energyChange()) / data_.maxEnergy * 100)) +
            "|Success=1");
    world_.record(GC::EVENT_OBJECT_DEPART, world_.calculateActivity(), raven_.contact(),
                  raven_.lastContactID(),
                  "ActorID=" + std::string(GC::ACTOR_MATE) + "|InstanceID=" + std::to_string(mate->id()));
    raven_.setMating(false);
    bird.stopMating();
    mate->stopMating();
    raven_.setCurMate(nullptr);
    if (data_.isSFXOn)
        SoundManager::getInstance().playSound("BtnPress" + std::to_string(randomWhole(random_, 3)));
}

// Leaves the body where it is; the changed game state hands the raven over to flight.
void Ground::dropIntoFlight() {
    raven_.setLastTakeOffTime(world_.now());
    raven_.setWalking(false);
    data_.gameState = GC::FLYING;
    raven_.clearContact();
    // The raised surface no longer counts, so the next landing is measured against the base level.
    raven_.setGroundHeight(GC::GROUND_LEVEL);
    world_.setGroundControls(false);
}

// Records are written only for what is under way, while both flags are cleared regardless. Unlike
// a completed mating, this one logs Success=0 and leaves the multiplier alone.
void Ground::interruptMealAndMating() {
    if (raven_.isEating())
        world_.record(GC::EVENT_EAT_END, std::string(GC::ACTIVITY_GROUND_EATING), raven_.contact(),
                      raven_.lastContactID(), mealData());
    raven_.setEating(false);
    if (raven_.isMating())
        world_.record(GC::EVENT_MATE_END, std::string(GC::ACTIVITY_GROUND_MATING), raven_.contact(),
                      raven_.lastContactID(),
                      "EnergyCost=" +
                          std::to_string(static_cast<long long>(
                              std::ceil(100.0 * raven_.energyChange() / data_.maxEnergy))) +
                          "|Success=0");
    raven_.setMating(false);
}

// Without a food graphic the result is empty, and the closing record is still written, just
// without data.
std::optional<std::string> Ground::mealData() const {
    const auto& body = raven_.curEatingFood();
    const auto food = body ? graphicAs<Food>(*body) : nullptr;
    if (!food) return std::nullopt;
    return foodData(*body) + "|EnergyGain=" +
           recordNumber(std::ceil(100.0 * (raven_.energy() - raven_.oldEnergy()) / data_.maxEnergy)) +
           "|PercentageEaten=" + recordNumber(std::ceil(100.0 * raven_.energyChange() / food->totalenergy()));
}

}  // namespace nimbrel::ingame

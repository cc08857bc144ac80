// One step on the ground: caws, walking, the slide after a hop, eating, mating, friction and
// walking off a raised surface. Eating and mating start in the contact step; they run and end
// here (or in the controls, when a move interrupts them).

#include <algorithm>
#include <cmath>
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
#include "src/objects/Mate.h"
#include "src/objects/Raven.h"
#include "src/screens/InGame.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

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

template <class T>
std::shared_ptr<T> graphicAs(const engine::PhysicsBody& body) {
    const auto* data = PhysicsData::userData(body);
    return data ? std::dynamic_pointer_cast<T>(data->graphic) : nullptr;
}

int randomWhole(engine::Random& random, int n) {
    return std::clamp(engine::randomInt1(random.next(), n), 1, n);
}

}  // namespace

void InGame::groundTick() {
    const double f = frameFactor();
    auto& score = *scoreLayer_;
    auto& bird = *ravenGraphic_;
    auto p = raven_->position();
    // 1.–3. Legs, caws, the energy display and the body's rotation.
    legs_->setPosition({p.x - 15, p.y + 36});
    if (data_.isSFXOn) {
        if (nextRavenVoice_ <= 0) {
            SoundManager::getInstance().playSound("RavenCaw" +
                                                  std::to_string(randomWhole(app_.random(), 15)));
            nextRavenVoice_ = app_.random().next() * 500 + 200;
        } else {
            nextRavenVoice_ -= 0.5;  // per frame, whatever the frame time
        }
    }
    score.updateData(ravenState_.energy());
    raven_->setAngle(bird.angleInRadian());

    // 4. Walking, and the slide after a hop coming to rest.
    if (ravenState_.isWalking()) {
        if (now() - ravenState_.groundPressTime() > WALK_HOLD_MS && !ravenState_.hasWalkStart()) {
            ravenState_.setWalkStart(true);
            Logger::delayLog();
        }
        if (score.speed() < data_.hopDistance / 2) {
            ravenState_.setEnergy(ravenState_.energy() - data_.groundWalkEnergy * f);
            score.setSpeed(score.speed() + 100 * f);
        }
    } else if (bird.canWalk()) {
        score.setSpeed(0);
    }

    // 5.–7. Eating, mating or the walking pose.
    if (ravenState_.isEating()) {
        eatStep();
    } else if (ravenState_.isMating()) {
        mateStep();
    } else if (bird.canWalk()) {
        bird.setMode(GC::WALK);
    }

    // 8.
    bird.setIsDiving(false);
    if (score.speed() == 0) bird.stopWalking();

    // 9.–10. New objects (or the tutorial), and the world moves.
    if (newObjects()) return;
    moveActors();

    // 11. Resting cost and ground friction.
    if (ravenState_.energy() > 0) {
        ravenState_.setEnergy(ravenState_.energy() - data_.energyAtRest * f);
        if (score.speed() < SLIDE_SPEED)
            score.setSpeed(score.speed() - data_.frictionOnGround * f);
        else
            score.setSpeed(score.speed() - score.speed() / 10 * f);
        score.setEfficiency(GC::EFFICIENCY_DISABLED);
    } else {
        energyRanOut();
    }

    // 12.–13. Vertical motion; above its surface the raven drops into the air.
    p = raven_->position();
    p.y -= ravenState_.speedY() / 50 * f;
    raven_->setPosition(p);
    if (p.y < ravenState_.groundHeight()) {
        dropIntoFlight();
    } else {
        p.y = ravenState_.groundHeight();
        raven_->setPosition(p);
    }

    // 14.–16. Horizontal motion, the x limits and the distances, as in flight.
    flight_.travel(raven_->position());
}

void InGame::eatStep() {
    auto& score = *scoreLayer_;
    auto& bird = *ravenGraphic_;
    if (bird.mode() != GC::EAT) bird.setMode(GC::EAT);
    const auto food = ravenState_.curEatingFood() ? graphicAs<Food>(*ravenState_.curEatingFood()) : nullptr;
    if (!food) {
        ravenState_.setEating(false);
        return;
    }
    if (food->energy() > FOOD_LEFT_UNEATEN) {
        if (data_.isSFXOn) SoundManager::getInstance().playSound("RavenEating");
        // The whole item is eaten in `time` seconds.
        const double bite = food->totalenergy() / food->time() * (elapsed_ / 16.66 / 60);
        food->setEnergy(food->energy() - bite);
        ravenState_.setEnergyChange(engine::toInt32(ravenState_.energyChange() + bite));
        ravenState_.setEnergy(ravenState_.energy() + bite);
        if (ravenState_.energy() > data_.maxEnergy) {
            // Energy beyond the maximum turns into score; its particles fly to the score.
            ravenState_.setEnergy(data_.maxEnergy);
            score.stopEnergyEffect();
            score.setScoreDistance(score.scoreDistance() + bite / 10);
            score.glowScoreText();
            auto& excess = *excessParticle_;
            const auto at = ravenState_.curEatingFood()->position();
            excess.setEmitterX(at.x);
            excess.setEmitterY(at.y);
            if (!excess.isEmitting()) {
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
    record(GC::EVENT_EAT_END, std::string(GC::ACTIVITY_GROUND_EATING), ravenState_.contact(),
           ravenState_.lastContactID(),
           foodData(*ravenState_.curEatingFood()) + "|EnergyGain=" +
               recordNumber(std::ceil(double(ravenState_.energy() - ravenState_.oldEnergy()) /
                                      data_.maxEnergy * 100)) +
               "|PercentageEaten=" +
               recordNumber(std::ceil(ravenState_.energyChange() / food->totalenergy() * 100)));
    record(GC::EVENT_OBJECT_DEPART, calculateActivity(), ravenState_.contact(), ravenState_.lastContactID(),
           foodData(*ravenState_.curEatingFood()));
    ravenState_.setEnergyChange(0);
    excessParticle_->stop();
    score.stopGlow();
    score.stopEnergyEffect();
    removeFood(*ravenState_.curEatingFood(), true);
    ravenState_.setCurEatingFood(nullptr);
    ravenState_.setEating(false);
}

void InGame::mateStep() {
    auto& bird = *ravenGraphic_;
    if (bird.mode() != GC::MATE) bird.setMode(GC::MATE);
    const auto mate = ravenState_.curMate() ? graphicAs<Mate>(*ravenState_.curMate()) : nullptr;
    if (!mate) {
        ravenState_.setMating(false);
        return;
    }
    const double f = frameFactor();
    if (mate->mateTime() > 0) {
        mate->setMateTime(engine::toInt32(mate->mateTime() - f));
        const double cost = data_.mateEnergy / (data_.timeForMate * 30) * f;
        ravenState_.setEnergy(ravenState_.energy() - cost);
        ravenState_.setEnergyChange(engine::toInt32(ravenState_.energyChange() + cost));
        if (data_.isSFXOn) SoundManager::getInstance().playSound("RavenMating");
        return;
    }
    // Completed: one more to the multiplier, and the mate flies off.
    scoreLayer_->setMultiplier(scoreLayer_->multiplier() + 1);
    record(
        GC::EVENT_MATE_END, std::string(GC::ACTIVITY_GROUND_MATING), ravenState_.contact(),
        ravenState_.lastContactID(),
        "EnergyCost=" + recordNumber(std::ceil(double(ravenState_.energyChange()) / data_.maxEnergy * 100)) +
            "|Success=1");
    record(GC::EVENT_OBJECT_DEPART, calculateActivity(), ravenState_.contact(), ravenState_.lastContactID(),
           "ActorID=" + std::string(GC::ACTOR_MATE) + "|InstanceID=" + std::to_string(mate->id()));
    ravenState_.setMating(false);
    bird.stopMating();
    mate->stopMating();
    ravenState_.setCurMate(nullptr);
    if (data_.isSFXOn)
        SoundManager::getInstance().playSound("BtnPress" + std::to_string(randomWhole(app_.random(), 3)));
}

void InGame::dropIntoFlight() {
    ravenState_.setLastTakeOffTime(now());
    ravenState_.setWalking(false);
    data_.gameState = GC::FLYING;
    ravenState_.clearContact();
    ravenState_.setGroundHeight(GC::GROUND_LEVEL);
    groundUI_->setVisible(false);
    uiButtons_[4]->setTouchable(false);
    uiButtons_[5]->setTouchable(false);
}

std::optional<std::string> InGame::mealData() const {
    const auto food = ravenState_.curEatingFood() ? graphicAs<Food>(*ravenState_.curEatingFood()) : nullptr;
    if (!food) return std::nullopt;
    return foodData(*ravenState_.curEatingFood()) + "|EnergyGain=" +
           recordNumber(
               std::ceil(100.0 * (ravenState_.energy() - ravenState_.oldEnergy()) / data_.maxEnergy)) +
           "|PercentageEaten=" +
           recordNumber(std::ceil(100.0 * ravenState_.energyChange() / food->totalenergy()));
}

}  // namespace nimbrel

// The cat animator: cats wait out their hold-back at the spawn point, then stalk the raven along
// the ground, pounce when it is low within their range, attack while their body touches it, and
// leave when they have scrolled off to the left.

#include "src/screens/ingame/CatAnimator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/PhysicsData.h"
#include "src/objects/Cat.h"
#include "src/objects/GameBackground.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::ingame {

namespace {
using GC = GameConstants;

// A raven lower than this (within 60 points of the ground) can be pounced on.
constexpr double kPounceHeight = 580;
// Turning round and starting an attack happen at most this often, in milliseconds.
constexpr double kModeChangeGap = 500;
constexpr double kMeowChance = 0.2;

Cat* catOf(const engine::PhysicsBody& body) {
    const BodyUserData* data = PhysicsData::userData(body);
    return data ? dynamic_cast<Cat*>(data->graphic.get()) : nullptr;
}

// A whole share of the energy bar, rounded up: "8" for 800 of 10000.
std::string percentUp(double energy, std::int32_t maxEnergy) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f", std::ceil(energy / maxEnergy * 100) + 0.0);
    return buf;
}

std::string actorData(const Cat& cat) {
    return "ActorID=" + std::string(GC::ACTOR_CAT) + "|InstanceID=" + std::to_string(cat.id());
}

std::string attackEndData(const Cat& cat, std::int32_t maxEnergy) {
    return "ActorID=" + std::string(GC::ACTOR_CAT) + "|EnergyCost=" + percentUp(cat.damageDone(), maxEnergy) +
           "|InstanceID=" + std::to_string(cat.id());
}
}  // namespace

CatAnimator::CatAnimator(Data& data, engine::PhysicsSpace& space, engine::Random& random, World& world)
    : data_(data), space_(space), random_(random), world_(world) {}

void CatAnimator::animateCat() {
    const double t = world_.now();
    const double k = world_.frameFactor();
    const double g = world_.groundSpeed();
    const double range = data_.catRange;
    auto& sounds = SoundManager::getInstance();

    for (std::size_t i = cats_.size(); i-- > 0;) {
        const std::shared_ptr<engine::PhysicsBody> body = cats_[i];
        Cat* cat = catOf(*body);
        if (!cat) continue;
        // The cat's pair with the raven, tested directly: no search of the whole space.
        const bool touchesRaven = space_.overlaps(*body, world_.raven());
        const engine::Point raven = world_.raven().position();
        engine::Point p = body->position();
        // A move by a: the cat goes left by a × k, rounded up to a whole point.
        const auto move = [&p, k](double a) { p.x -= std::ceil(a * k); };
        const double walk = cat->walkSpeed();

        if (cat->distance() > 0) {
            // Counted exactly: a cat keeps the fractions its bush's whole-pixel count drops.
            cat->setDistance(cat->distance() - g * k);
        } else {
            if (!cat->hasEntered()) {
                cat->setHasEntered(true);
                world_.logActor(GC::EVENT_OBJECT_ARRIVE, actorData(*cat));
            }
            if (data_.isSFXOn && random_.next() < kMeowChance) sounds.playSound("CatMeow");
            cat->setCanAttack(touchesRaven);
            const bool modeMayChange = cat->hasPounced() && t - cat->lastCatModeChange() > kModeChangeGap;

            if (cat->canAttack()) {
                move(g);  // it holds its place on the ground
                if (modeMayChange) {
                    cat->setLastCatModeChange(t);
                    cat->setMode(Cat::ATTACK);
                    if (!cat->isAttacking() && world_.energy() > 0) {
                        cat->setIsAttacking(true);
                        cat->setDamageDone(0);
                        world_.logActor(GC::EVENT_ATTACK_START, actorData(*cat));
                    }
                    if (data_.isSFXOn) sounds.playSound("CatAttack");
                }
                if (cat->isAttacking()) {
                    // Every tick, not scaled by the frame factor.
                    world_.setEnergy(world_.energy() - data_.catAttackDmg);
                    cat->setDamageDone(cat->damageDone() + data_.catAttackDmg);
                }
            } else {
                // The raven to the left (side −1) or level or to the right (side 1): the cat
                // faces it and lunges or walks toward it; the ground carries it left either way.
                const double side = raven.x < p.x ? -1 : 1;
                if (cat->isAttacking()) {
                    cat->setIsAttacking(false);
                    world_.logActor(GC::EVENT_ATTACK_END, attackEndData(*cat, data_.maxEnergy));
                }
                if (modeMayChange) {
                    cat->setLastCatModeChange(t);
                    cat->setMovementDirection(static_cast<std::int32_t>(side));
                }
                const double lunge = g - side * (walk + range / 10);
                if (std::abs(p.x - raven.x) < range) {
                    if (raven.y > kPounceHeight) {
                        if (data_.isSFXOn) {
                            sounds.stopSound("CatPounce");
                            sounds.playSound("CatPounce");
                        }
                        if (cat->mode() != Cat::POUNCE && world_.energy() > 0) {
                            cat->setMode(Cat::POUNCE);
                            world_.setEnergy(world_.energy() - data_.catPounceDmg);
                            world_.logActor(GC::EVENT_POUNCE,
                                            "EnergyCost=" + percentUp(data_.catPounceDmg, data_.maxEnergy));
                        }
                        move(lunge);
                    } else if (g == 0) {
                        cat->setMode(Cat::STAND);
                    } else {
                        cat->setMode(Cat::WALK);
                        move(g - side * walk);
                    }
                } else if (cat->hasPounced()) {
                    cat->setMode(Cat::WALK);
                    move(g - side * walk);
                } else {
                    move(lunge);
                }
            }
            body->setPosition(p);
        }

        // Departure, tested on every tick.
        if (p.x < -cat->width()) {
            world_.logActor(GC::EVENT_OBJECT_DEPART, actorData(*cat));
            cat->remove();
            cat->removeChildren();
            cat->removeFromParent();
            cats_.erase(cats_.begin() + static_cast<std::ptrdiff_t>(i));
            space_.remove(*body);
        }
    }
}

void CatAnimator::endAttacks() {
    for (std::size_t i = cats_.size(); i-- > 0;) {
        Cat* cat = catOf(*cats_[i]);
        if (!cat || !cat->isAttacking()) continue;
        cat->setIsAttacking(false);
        world_.logActor(GC::EVENT_ATTACK_END, attackEndData(*cat, data_.maxEnergy));
    }
}

void CatAnimator::offClock() {
    for (const auto& body : cats_)
        if (Cat* cat = catOf(*body)) cat->remove();
}

void CatAnimator::onClock() {
    for (const auto& body : cats_)
        if (Cat* cat = catOf(*body)) cat->resume();
}

}  // namespace nimbrel::ingame

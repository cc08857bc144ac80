// Tutorial attempts: judging each frame of an attempt, what success and failure do, the
// tutorial's fixed objects, and the raven's state recorded at the start of an attempt and put
// back after a failed one.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/PhysicsData.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/TutLayer.h"
#include "src/layers/UILayer.h"
#include "src/objects/Food.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Hit.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Raven.h"
#include "src/screens/InGame.h"

namespace nimbrel {

using GC = GameConstants;

namespace {

// The lists are short, so a linear search is enough.
bool isAnyOf(std::uint32_t step, std::initializer_list<std::uint32_t> steps) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// Attempts flown to a box without landing.
constexpr std::initializer_list<std::uint32_t> LEVEL_FLIGHTS = {6, 7, 9, 10, 21, 22, 24, 25};

// Gives null when the body has no user data or its graphic is of another class, so it doubles as a
// type test. The pointer is borrowed from the body's data and must not be kept beyond it.
template <class Actor>
Actor* actorOf(const engine::PhysicsBody& body) {
    const BodyUserData* data = PhysicsData::userData(body);
    return data ? dynamic_cast<Actor*>(data->graphic.get()) : nullptr;
}

}  // namespace

// Judges one frame by the step that was current when it began; step numbers not listed here are
// not judged. tutSuccess moves the layer on to the next step, which is why step is held in a
// local.
void InGame::tutCheck() {
    if (!tutLayer_) return;
    auto& tut = *tutLayer_;
    const std::uint32_t step = tut.seqNo();
    const auto r = raven_->position();
    const auto inside = [&tut](double x, double y) { return tut.getReachAreaBounds().contains({x, y}); };
    // Failure conditions are read when they are tested: after a success in the same frame they
    // see the new step's state.
    const auto passed = [&tut] { return tut.hasPassedReachArea(); };
    const auto noEnergy = [this] { return currEnergy_ <= 0; };
    const auto landed = [] { return Data::gameState == GC::GROUND; };

    bool success = false;
    if (step == 3 || step == 4) {
        // Two points must lie in the box, one above and one below the raven, so that most of the
        // bird is inside and not just an edge. At (500, 300) they are (475, 275) and (475, 350).
        success = inside(r.x - 25, r.y - 25) && inside(r.x - 25, r.y + 50);
        if (success) tutSuccess(step);
        // Landing on the start tree's branch is allowed; the ground level is not.
        if ((landed() && raven_->position().y == GC::GROUND_LEVEL) || passed() || noEnergy()) tutFailure();
    } else if (isAnyOf(step, LEVEL_FLIGHTS)) {
        // A taller test than for steps 3 and 4: the two points are 100 apart, so a raven at y 300
        // needs 250 and 350 inside. Any landing fails these steps.
        success = inside(r.x - 25, r.y - 50) && inside(r.x - 25, r.y + 50);
        if (success)
            tutSuccess(step);
        else if (landed() || passed() || noEnergy())
            tutFailure();
    } else if (step == 12 || step == 13) {
        // Here landing is the goal, so one point is enough, but the raven must be down and the box
        // not yet passed. Landing outside the box is a failure.
        success = inside(r.x - 15, r.y - 25) && landed() && !passed();
        if (success)
            tutSuccess(step);
        else if (landed() || passed() || noEnergy())
            tutFailure();
    } else if (step == 15) {
        // Getting to the place is all that counts. Flying past it does not fail the step; only
        // running out of energy does.
        if (inside(r.x - 25, r.y - 25)) tutSuccess(step);
        if (noEnergy()) tutFailure();
    } else if (step == 16) {
        const auto& bodies = space_.bodies();
        // Success is read from the world: no body with a Food graphic is left in the space. The
        // food must therefore be in the space before this step is judged, or it succeeds at once.
        const bool foodLeft = std::any_of(bodies.begin(), bodies.end(),
                                          [](const auto& b) { return actorOf<Food>(*b) != nullptr; });
        if (!foodLeft) tutSuccess(step);
        if (passed() || noEnergy()) tutFailure();
    } else if (step == 18 || step == 19) {
        if (inside(r.x - 25, r.y - 25) && inside(r.x - 25, r.y + 50)) tutSuccess(step);
        if (passed() || noEnergy()) tutFailure();
    }
}

void InGame::endTutGlide() {
    // Keeps the end record to one per started glide, however often success and failure call this.
    if (!hasGlideStart_) return;
    hasGlideStart_ = false;
    isGliding_ = 0;
    record(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt);
}

// Closes an attempt and opens the next step. The order matters: speed is settled first, then the
// world is frozen, then the step number moves on, and the records come last. Needs a tutorial
// layer, which tutCheck has already tested.
void InGame::tutSuccess(std::uint32_t step) {
    auto& tut = *tutLayer_;
    auto& score = *scoreLayer_;
    // 1. What the next step starts from.
    if (isAnyOf(step, {3, 4, 18, 19})) {
        // Only a lower limit: 900 is raised to 1100, while 1500 stays.
        score.setSpeed(std::max(score.speed(), 1100.0));
    } else if (isAnyOf(step, LEVEL_FLIGHTS)) {
        // Held on both sides, so the next flight starts neither too slow nor too fast: 3000
        // becomes 4000 and 7000 becomes 6500.
        score.setSpeed(std::clamp(score.speed(), 4000.0, 6500.0));
    } else if (step == 12 || step == 13) {
        raven_->setAngle(0);
        PhysicsData::graphicsUpdate(*raven_);
    }
    // 2.–3. The next bubble, with everything standing still.
    Data::gameState = GC::TUTORIAL;
    tut.setIsPaused(true);
    tut.setSpeed(0);
    bg_->setSpeed(0);
    // The number must be set before nextSeq. tutFailure calls nextSeq without this line and so
    // gets the same step's bubble again.
    tut.setSeqNo(step + 1);
    tut.nextSeq();
    // 4.
    if (step != 16) endTutGlide();
    if (step == 15 && hasWalkStart_) {
        hasWalkStart_ = false;
        record(GC::EVENT_WALK_END, std::string(GC::ACTIVITY_GROUND_MOVING), lastContactOpt(), lastContactID_,
               std::nullopt);
    }
    // 5.–7.
    tutRecord(GC::EVENT_TUTORIAL_OBJECTIVE_SUCCESS, std::nullopt);
    // seqNo() is already the new step here: after success in step 6 the record says ID=7.
    tutRecord(GC::EVENT_TUTORIAL_BUBBLE_SHOW, "ID=" + std::to_string(tut.seqNo()));
    disableAllInputs();
    lastTutTimeCompleted_ = now();
    // 8.
    if (isAnyOf(step, {6, 7, 9, 10, 12, 13, 21, 22, 24, 25})) speedY_ = 0;
    if (isAnyOf(step, LEVEL_FLIGHTS)) wind_.calm();
    // The raven may be walking or in the middle of a meal when these steps end, so both are
    // stopped along with their effects.
    if (step == 15 || step == 16) {
        isWalking_ = false;
        ravenGraphic_->stopWalking();
        isEating_ = false;
        excessParticle_->stop();
        scoreLayer_->stopGlow();
        scoreLayer_->stopEnergyEffect();
        ravenGraphic_->setMode(GC::WALK);
    }
}

// Sets the same step up again. The world is put right first, then the bubble is shown and the
// failure recorded, and the raven goes back last. The step number is read once and does not
// change.
void InGame::tutFailure() {
    auto& tut = *tutLayer_;
    const std::uint32_t step = tut.seqNo();
    // 1.–2.
    Data::gameState = GC::TUTORIAL;
    // These steps keep their obstacles and only move them back. The steps in the next branch start
    // from an emptied world instead, and 15 and 16 then get fresh objects, since the food may have
    // been eaten.
    if (isAnyOf(step, {3, 4, 6, 7, 9, 10, 21, 22, 24, 25})) {
        restoreTutObjects();
    } else if (isAnyOf(step, {12, 13, 15, 16, 18, 19})) {
        clearTutWorld();
        if (step == 15 || step == 16) createTutObjects();
    }
    // 3.–6. The same step's bubble again.
    tut.setIsPaused(true);
    tut.setSpeed(0);
    bg_->setSpeed(0);
    tut.nextSeq();
    if (step != 15 && step != 16) endTutGlide();
    tutRecord(GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE, std::nullopt);
    tutRecord(GC::EVENT_TUTORIAL_BUBBLE_SHOW, "ID=" + std::to_string(step));
    // 7.
    restoreTutData();
    // 8. A walk does not go on by itself into the retry.
    if (isAnyOf(step, {3, 4, 6, 7, 9, 10, 12, 13, 21, 22, 24, 25})) {
        isWalking_ = false;
        ravenGraphic_->stopWalking();
        groundUI_->setVisible(false);
        uiButtons_[4]->setTouchable(false);
        uiButtons_[5]->setTouchable(false);
    } else if (step == 15 || step == 16) {
        isWalking_ = false;
        ravenGraphic_->stopWalking();
        // Frames are not touched, so the buttons keep their look while they do not respond.
        for (auto& b : uiButtons_)
            b->setTouchable(false);
    } else if (step == 18 || step == 19) {
        uiButtons_[4]->setTouchable(false);
        uiButtons_[5]->setTouchable(false);
    }
    // 9.
    lastTutTimeCompleted_ = now();
}

void InGame::clearTutWorld() {
    removeActorBodies();
    // The saved positions belong to the bodies just removed, so they are dropped with them.
    tutObstacleX_.clear();
}

// Only the steps that bring in something new are listed. Steps 7 and 25 have no case, and a retry
// there moves the existing obstacles back. The distance of 0 means no hold-back.
void InGame::createTutObjects() {
    if (!tutLayer_) return;
    switch (tutLayer_->seqNo()) {
        case 6:
            spawner_.createObstacle(4, 0, true, true);  // a tree
            break;
        case 15:
        case 16:
            spawner_.createFood(1, 0, 0, nullptr, true);  // carrion
            spawner_.createObstacle(1, 0, true, true);    // a bush
            break;
        case 24:
            // Not static, because createObstacle gives static obstacles variant 2, which a type
            // with a single variant does not have.
            spawner_.createObstacle(0, 0, false, true);  // a billboard, of its one variant
            break;
        default:
            break;
    }
}

void InGame::restoreTutObjects() {
    // tutFailure also calls this for steps 9, 10, 21 and 22, which leave here with nothing moved.
    if (!tutLayer_ || !isAnyOf(tutLayer_->seqNo(), {3, 4, 6, 7, 24, 25})) return;
    // Each obstacle goes back to where it stood when the attempt began; only x changes.
    for (const auto& [weak, x] : tutObstacleX_) {
        // The list holds weak references, so it does not keep a body alive. One that is gone, or
        // still held elsewhere but no longer in the space, is skipped.
        const auto body = weak.lock();
        if (!body || !space_.contains(*body)) continue;
        body->setPosition({x, body->position().y});
        PhysicsData::graphicsUpdate(*body);
    }
}

// Saves what restoreTutData and restoreTutObjects put back, so it has to run before the attempt
// moves anything. It uses the tutorial layer without a test, so one must exist.
void InGame::collectTutData() {
    auto& tut = *tutLayer_;
    const auto p = raven_->position();
    tut.setRavenX(p.x);
    tut.setRavenY(p.y);
    tut.setRavenAngleInRadien(raven_->angle());
    tut.setRavenMode(ravenGraphic_->mode());
    tut.setRavenAngle(ravenGraphic_->angle());
    tut.setLastEnergy(currEnergy_);
    tut.setLastScore(scoreLayer_->scoreDistance());
    tut.setLastSpeed(scoreLayer_->speed());
    // Cleared first, or obstacles from an earlier attempt would stay listed beside the new ones.
    // Landings have an Obstacles graphic too, so both parts of an obstacle are saved and return
    // together.
    tutObstacleX_.clear();
    for (const auto& body : space_.bodies())
        if (actorOf<Obstacles>(*body)) tutObstacleX_.emplace_back(body, body->position().x);
}

void InGame::restoreTutData() {
    auto& tut = *tutLayer_;
    // 1.–2.
    const double x = tut.ravenX(), y = tut.ravenY();
    raven_->setPosition({x, y});
    legs_->setPosition({x - 15, y + 36});
    // The graphic's angle goes back as a whole number, while the body's angle below keeps its
    // fraction.
    ravenGraphic_->setAngle(engine::toInt32(tut.ravenAngle()));
    ravenGraphic_->setMode(static_cast<std::uint32_t>(tut.ravenMode()));
    raven_->setAngle(tut.ravenAngleInRadien());
    // 3.–4.
    setCurrEnergy(std::max(tut.lastEnergy(), 0.8 * Data::maxEnergy));
    scoreLayer_->setScoreDistance(tut.lastScore());
    scoreLayer_->setSpeed(tut.lastSpeed());
    // Needs the energy, score and speed set above, so it must stay after them.
    scoreLayer_->updateData(currEnergy_);
    // 5.
    speedY_ = 0;
    // Runs once position and angle are both final, so the drawing matches the body.
    PhysicsData::graphicsUpdate(*raven_);
    if (hit_) hit_->setAlpha(0);
    isNegativeSpeed_ = false;
}

}  // namespace nimbrel

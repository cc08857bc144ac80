/*
 * Runs the tutorial as a chain of numbered steps, with the current number and the paused flag kept
 * in the TutLayer. A step shows its bubble and pauses; a touch dismisses it, and playTutorial then
 * either shows the next bubble or starts an attempt, saving the raven and obstacle positions.
 * During an attempt, attemptFrame tests the raven against the target area. tutSuccess moves on to
 * the next number, while tutFailure keeps the number, puts the saved state back and shows the
 * bubble again. startGame must come first, as it makes the layer.
 */
#include "src/screens/ingame/Tutorial.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/PhysicsData.h"
#include "src/layers/TutLayer.h"
#include "src/objects/Food.h"
#include "src/objects/Obstacles.h"

namespace nimbrel::ingame {

using GC = GameConstants;

namespace {
// A bubble touch this soon after an attempt has ended leaves the bubble shown.
constexpr double DISMISS_GUARD_MS = 500;

std::string idData(std::uint32_t step) {
    return "ID=" + std::to_string(step);
}

// Linear search, which suits the short step lists used here; the order within a list does not
// matter.
bool isAnyOf(std::uint32_t step, std::initializer_list<std::uint32_t> steps) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// Attempts flown to a box without landing.
constexpr std::initializer_list<std::uint32_t> LEVEL_FLIGHTS = {6, 7, 9, 10, 21, 22, 24, 25};

// Gives null when the body has no user data or its graphic is of another class, so it doubles as a
// type test. The pointer is borrowed from the body's user data and must not be kept beyond it.
template <class Actor>
Actor* actorOf(const engine::PhysicsBody& body) {
    const BodyUserData* data = PhysicsData::userData(body);
    return data ? dynamic_cast<Actor*>(data->graphic.get()) : nullptr;
}
}  // namespace

Tutorial::Tutorial(GameContext& context, engine::PhysicsSpace& space, World& world)
    : context_(context), app_(context.app()), data_(context.data()), space_(space), world_(world) {}

Tutorial::~Tutorial() = default;

void Tutorial::startGame(engine::DisplayObjectContainer& screen) {
    // The layer is made once and reused; init runs on each start to prepare it for the new game.
    if (!layer_) layer_ = std::make_shared<TutLayer>(context_);
    layer_->init();
    layer_->setVisible(true);
    screen.addChild(layer_);  // on top, under the hit effect
    // Registered after the control handler, which therefore sees a dismissing touch first;
    // once made it stays, and acts only while a tutorial game listens to touches.
    if (!touchListener_) {
        // The lambda keeps this object and the screen by reference, so both must outlive the
        // listener. A second registration would handle each touch twice.
        touchListener_ = screen.addEventListener(engine::Event::TOUCH, [this, &screen](engine::Event& e) {
            if (auto* t = e.as<engine::TouchEvent>()) onTutTouch(screen, *t);
        });
    }
}

std::uint32_t Tutorial::scenario() const {
    return layer_ ? layer_->seqNo() : 0;
}

bool Tutorial::isReachArea() const {
    return layer_ && layer_->isReachArea();
}

// Needs the layer, unlike scenario and isReachArea, which answer 0 or false before the first
// startGame.
bool Tutorial::bubbleShown() const {
    return layer_->isPaused();
}

void Tutorial::attemptFrame(double groundSpeed) {
    // The speed is set before the check because a success or failure sets it to 0; in the other
    // order the ground speed would overwrite that zero in the same frame.
    if (layer_) layer_->setSpeed(groundSpeed);
    tutCheck();
}

void Tutorial::passReachArea() {
    if (layer_) layer_->setHasPassedReachArea(true);
}

void Tutorial::hide() {
    if (layer_) layer_->setVisible(false);
}

void Tutorial::show() {
    if (layer_) layer_->setVisible(true);
}

// The number must be set before nextSeq, which shows the bubble of the current step. The game
// state is left alone, so callers that start an attempt set it themselves.
void Tutorial::showTutStep(std::uint32_t n) {
    layer_->setSeqNo(n);
    layer_->setIsPaused(true);
    layer_->nextSeq();
    world_.tutorialRecord(GC::EVENT_TUTORIAL_BUBBLE_SHOW, idData(n));
}

void Tutorial::playTutorial() {
    if (!layer_) return;
    auto& tut = *layer_;
    // While a bubble is up no step may advance; the ground is held still and the input choice
    // dropped until a touch clears the pause.
    if (tut.isPaused()) {
        world_.stopScrolling();
        world_.forgetInputChoice();
        return;
    }
    switch (tut.seqNo()) {
        case 1:
            showTutStep(2);
            break;
        case 2:
            showTutStep(3);
            world_.enableInputs({2});
            break;
        case 3:
            data_.gameState = GC::IDLE;
            // Moving from 3 to 4 separates the first attempt from a retry: a failure leaves the
            // number at 4, so the next dismissal enters case 4, which enables the input again. The
            // pairs 6 and 7, 9 and 10, 12 and 13, 18 and 19, 21 and 22, 24 and 25 work alike.
            tut.setSeqNo(4);
            collectTutData();
            break;
        case 4:
            data_.gameState = GC::IDLE;
            world_.enableInputs({2});
            collectTutData();
            break;
        case 5:
            showTutStep(6);
            // createTutObjects chooses by the current step, so it has to follow showTutStep;
            // before it, the number would still be 5 and nothing would appear.
            createTutObjects();
            world_.enableInputs({3});
            break;
        case 6:
            data_.gameState = GC::FLYING;
            tut.setSeqNo(7);
            collectTutData();
            // The attempt starts within the speed range, but a retry restores the speed as it
            // was recorded.
            world_.setFlightSpeed(std::clamp(world_.flightSpeed(), 4000.0, 6500.0));
            break;
        // Retry entries of the flights begun in cases 6, 9 and 12. The number stays as it is, and
        // a fresh snapshot is taken for the next failure.
        case 7:
        case 10:
        case 13:
            data_.gameState = GC::FLYING;
            if (tut.seqNo() == 13)
                world_.enableInputs({1, 4});
            else
                world_.enableInputs({3});
            collectTutData();
            break;
        case 8:
            showTutStep(9);
            world_.enableInputs({3});
            break;
        case 9:
        case 12:
        case 21:
        case 24:
            data_.gameState = GC::FLYING;
            // Steps 9, 12, 21 and 24 become 10, 13, 22 and 25, their retry numbers.
            tut.setSeqNo(tut.seqNo() + 1);
            collectTutData();
            break;
        case 11:
            showTutStep(12);
            world_.enableInputs({1, 4});
            break;
        case 14:
            showTutStep(15);
            createTutObjects();
            world_.enableInputs({5, 6});
            // Taken after the food and bush exist, so the bush's position is in the snapshot.
            collectTutData();
            break;
        case 15:
            data_.gameState = GC::GROUND;
            world_.enableInputs({5, 6});
            collectTutData();
            break;
        case 16:
            collectTutData();
            data_.gameState = GC::GROUND;
            break;
        case 17:
            showTutStep(18);
            world_.enableInputs({1, 2, 3, 4});
            break;
        case 18:
            data_.gameState = GC::GROUND;
            tut.setSeqNo(19);
            collectTutData();
            break;
        case 19:
            data_.gameState = GC::GROUND;
            world_.enableInputs({1, 2, 3, 4});
            collectTutData();
            break;
        case 20:
            showTutStep(21);
            world_.enableInputs({2, 3, 4});
            world_.blowSteadyWind(true);
            break;
        case 22:
        case 25:
            data_.gameState = GC::FLYING;
            world_.enableInputs({2, 3, 4});
            collectTutData();
            break;
        case 23:
            showTutStep(24);
            createTutObjects();
            world_.enableInputs({2, 3, 4});
            world_.blowSteadyWind(false);
            break;
        case 26:
            showTutStep(27);
            world_.enableInputs({1, 2, 3, 4, 5, 6});
            break;
        case 27:
            endTutorial();
            break;
        default:
            break;
    }
}

void Tutorial::endTutorial() {
    data_.gameState = GC::FLYING;
    world_.switchTutorialOff();
    // The wind cycle was held back at the take-off; it starts its 4 s delay now.
    world_.startWindCycle();
}

// Acts only on a new touch while a bubble is up in a running tutorial game that listens to the
// controls. A paused game or a touch on a panel leaves the bubble alone.
void Tutorial::onTutTouch(engine::DisplayObjectContainer& screen, engine::TouchEvent& e) {
    if (!data_.isTutOn || !layer_ || !world_.listeningToControls()) return;
    if (!layer_->isPaused() || data_.gameState == GC::PAUSE) return;
    auto* st = screen.stage();
    if (!st) return;
    const auto touch = e.getTouch(*st);
    if (!touch || touch->phase != engine::TouchPhase::Began) return;
    if (world_.touchOnPanels(*touch)) return;
    // With an attempt ended at 10000 ms, a touch at 10300 is ignored and one at 10500 dismisses
    // the bubble. This keeps a tap meant for the flight from closing a bubble that has just
    // appeared.
    if (world_.now() - lastTimeCompleted_ < DISMISS_GUARD_MS) return;
    world_.hideSkipButton();
    layer_->setIsPaused(false);
    layer_->hideBubble();
    // The controls saw this touch first; when it chose no enabled input it only dismisses.
    dismissingTouch_ = !world_.touchChoseInput();
    world_.tutorialRecord(GC::EVENT_TUTORIAL_BUUBLE_HIDE, idData(layer_->seqNo()));
}

void Tutorial::tutCheck() {
    if (!layer_) return;
    auto& tut = *layer_;
    // Read once, so the branches below keep testing the step the frame began with even after
    // tutSuccess has moved the layer on.
    const std::uint32_t step = tut.seqNo();
    const auto r = world_.ravenPosition();
    const auto inside = [&tut](double x, double y) { return tut.getReachAreaBounds().contains({x, y}); };
    // Failure conditions are read when they are tested: after a success in the same frame they
    // see the new step's state.
    const auto passed = [&tut] { return tut.hasPassedReachArea(); };
    const auto noEnergy = [this] { return world_.energy() <= 0; };
    const auto landed = [this] { return data_.gameState == GC::GROUND; };

    bool success = false;
    if (step == 3 || step == 4) {
        // Both points must lie in the area. A raven at (500, 300) is tested at (475, 275) and
        // (475, 350), so a height of 75 has to fit.
        success = inside(r.x - 25, r.y - 25) && inside(r.x - 25, r.y + 50);
        // Success sets the state to TUTORIAL, so landed() is false in the test that follows and
        // only the other conditions can still count.
        if (success) tutSuccess(step);
        // Landing on the start tree's branch is allowed; the ground level is not.
        if ((landed() && world_.ravenPosition().y == GC::GROUND_LEVEL) || passed() || noEnergy())
            tutFailure();
    } else if (isAnyOf(step, LEVEL_FLIGHTS)) {
        // Stricter than steps 3 and 4: the two points are 100 apart in height, from 50 above to 50
        // below the raven's y.
        success = inside(r.x - 25, r.y - 50) && inside(r.x - 25, r.y + 50);
        if (success)
            tutSuccess(step);
        else if (landed() || passed() || noEnergy())
            tutFailure();
    } else if (step == 12 || step == 13) {
        // Here landing is the goal, so one point in the area is enough, but the raven must be on
        // the ground state and not past the area. Landing outside it is a failure.
        success = inside(r.x - 15, r.y - 25) && landed() && !passed();
        if (success)
            tutSuccess(step);
        else if (landed() || passed() || noEnergy())
            tutFailure();
    } else if (step == 15) {
        // The attempt starts on the ground, so landing says nothing here; only running out of
        // energy fails it.
        if (inside(r.x - 25, r.y - 25)) tutSuccess(step);
        if (noEnergy()) tutFailure();
    } else if (step == 16) {
        const auto& bodies = space_.bodies();
        // The step is done when no body in the space carries a Food graphic, so any other food
        // left there would keep it open.
        const bool foodLeft = std::any_of(bodies.begin(), bodies.end(),
                                          [](const auto& b) { return actorOf<Food>(*b) != nullptr; });
        if (!foodLeft) tutSuccess(step);
        if (passed() || noEnergy()) tutFailure();
    } else if (step == 18 || step == 19) {
        if (inside(r.x - 25, r.y - 25) && inside(r.x - 25, r.y + 50)) tutSuccess(step);
        if (passed() || noEnergy()) tutFailure();
    }
}

void Tutorial::tutSuccess(std::uint32_t step) {
    auto& tut = *layer_;
    // 1. What the next step starts from.
    if (isAnyOf(step, {3, 4, 18, 19})) {
        // Only a lower bound: 900 becomes 1100, while 3000 stays.
        world_.setFlightSpeed(std::max(world_.flightSpeed(), 1100.0));
    } else if (isAnyOf(step, LEVEL_FLIGHTS)) {
        // Brings the speed into a range from both sides: 3000 becomes 4000 and 7000 becomes 6500.
        world_.setFlightSpeed(std::clamp(world_.flightSpeed(), 4000.0, 6500.0));
    } else if (step == 12 || step == 13) {
        world_.levelRaven();
    }
    // 2.–3. The next bubble, with everything standing still.
    data_.gameState = GC::TUTORIAL;
    tut.setIsPaused(true);
    tut.setSpeed(0);
    world_.stopScrolling();
    // The number advances before nextSeq, so the bubble shown belongs to the following step; the
    // local step still names the one just finished and drives the choices below.
    tut.setSeqNo(step + 1);
    tut.nextSeq();
    // 4.
    if (step != 16) world_.finishGlide();
    // Step 15 is covered on foot, so the walk is closed as well as the glide.
    if (step == 15) world_.finishWalk();
    // 5.–7.
    world_.tutorialRecord(GC::EVENT_TUTORIAL_OBJECTIVE_SUCCESS, std::nullopt);
    world_.tutorialRecord(GC::EVENT_TUTORIAL_BUBBLE_SHOW, "ID=" + std::to_string(tut.seqNo()));
    // Inputs stay off until they are enabled again, which playTutorial does with the set that a
    // step needs.
    world_.disableAllInputs();
    // Starts the guard time that onTutTouch checks.
    lastTimeCompleted_ = world_.now();
    // 8.
    if (isAnyOf(step, {6, 7, 9, 10, 12, 13, 21, 22, 24, 25})) world_.stopClimbing();
    if (isAnyOf(step, LEVEL_FLIGHTS)) world_.calmWind();
    if (step == 15 || step == 16) world_.endMeal();
}

// Reads the step from the layer, not from the caller, and never changes it, so the same attempt is
// offered again.
void Tutorial::tutFailure() {
    auto& tut = *layer_;
    const std::uint32_t step = tut.seqNo();
    // 1.–2.
    data_.gameState = GC::TUTORIAL;
    // Flights keep their obstacles and only move them back. The landing and ground steps empty the
    // world instead, and 15 and 16 then need new food and a new bush, since the old food may have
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
    world_.stopScrolling();
    tut.nextSeq();
    // Steps 15 and 16 are played on the ground, so no glide is closed for them.
    if (step != 15 && step != 16) world_.finishGlide();
    world_.tutorialRecord(GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE, std::nullopt);
    world_.tutorialRecord(GC::EVENT_TUTORIAL_BUBBLE_SHOW, "ID=" + std::to_string(step));
    // 7.
    restoreTutData();
    // 8. A walk does not go on by itself into the retry.
    if (isAnyOf(step, {3, 4, 6, 7, 9, 10, 12, 13, 21, 22, 24, 25})) {
        world_.stopWalking();
        world_.hideGroundControls();
    } else if (step == 15 || step == 16) {
        world_.stopWalking();
        world_.makeAllInputsUntouchable();
    } else if (step == 18 || step == 19) {
        world_.disableWalkInputs();
    }
    // 9.
    lastTimeCompleted_ = world_.now();
}

void Tutorial::clearTutWorld() {
    world_.clearWorld();
    // The saved positions belong to bodies of the world just cleared, so they go with it.
    obstacleX_.clear();
}

void Tutorial::createTutObjects() {
    if (!layer_) return;
    switch (layer_->seqNo()) {
        case 6:
            world_.spawnObstacle(4, 0, true, true);  // a tree
            break;
        // Step 15 needs these for its first attempt, after case 14 has shown the bubble; step 16
        // needs them when a failed attempt has cleared the world.
        case 15:
        case 16:
            world_.spawnFood(1, 0, true);            // carrion
            world_.spawnObstacle(1, 0, true, true);  // a bush
            break;
        case 24:
            world_.spawnObstacle(0, 0, false, true);  // a billboard, of its one variant
            break;
        default:
            break;
    }
}

void Tutorial::restoreTutObjects() {
    // tutFailure also calls this for steps 9, 10, 21 and 22, where it returns without moving
    // anything.
    if (!layer_ || !isAnyOf(layer_->seqNo(), {3, 4, 6, 7, 24, 25})) return;
    // Each obstacle goes back to where it stood when the attempt began; only x changes.
    for (const auto& [weak, x] : obstacleX_) {
        const auto body = weak.lock();
        // Obstacles may have been destroyed or taken out of the space since the snapshot; those
        // are skipped, not brought back.
        if (!body || !space_.contains(*body)) continue;
        body->setPosition({x, body->position().y});
        PhysicsData::graphicsUpdate(*body);
    }
}

// Saves what tutFailure puts back, so it must run as an attempt begins; each call replaces the
// previous snapshot.
void Tutorial::collectTutData() {
    auto& tut = *layer_;
    const RavenState r = world_.ravenState();
    tut.setRavenX(r.x);
    tut.setRavenY(r.y);
    tut.setRavenAngleInRadien(r.bodyAngle);
    tut.setRavenMode(r.mode);
    tut.setRavenAngle(r.angle);
    tut.setLastEnergy(r.energy);
    tut.setLastScore(r.score);
    tut.setLastSpeed(r.speed);
    // Cleared first so that obstacles of an earlier attempt do not linger. Landing parts are
    // Obstacles too, so a tree and its branch are saved and moved back together.
    obstacleX_.clear();
    for (const auto& body : space_.bodies())
        if (actorOf<Obstacles>(*body)) obstacleX_.emplace_back(body, body->position().x);
}

// Rebuilds the raven's record from the layer and hands it over in one call. With a maximum energy
// of 100, a saved 55 comes back as 80 and a saved 90 stays 90.
void Tutorial::restoreTutData() {
    auto& tut = *layer_;
    RavenState r;
    r.x = tut.ravenX();
    r.y = tut.ravenY();
    // The layer's angle is reduced to its whole part, so 12.7 comes back as 12.
    r.angle = engine::toInt32(tut.ravenAngle());
    r.mode = static_cast<std::uint32_t>(tut.ravenMode());
    r.bodyAngle = tut.ravenAngleInRadien();
    // A retry starts with at least four fifths of the energy.
    r.energy = std::max(tut.lastEnergy(), 0.8 * data_.maxEnergy);
    r.score = tut.lastScore();
    r.speed = tut.lastSpeed();
    world_.restoreRaven(r);
}

}  // namespace nimbrel::ingame

// The screen's side of the guided tutorial: the skip and replay buttons, and what the tutorial
// part (ingame/Tutorial) reads of the game and asks of it.

#include <numbers>
#include <string>

#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/PhysicsData.h"
#include "src/events/NavigationEvent.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/UILayer.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Hit.h"
#include "src/objects/Raven.h"
#include "src/screens/GameOver.h"
#include "src/screens/InGame.h"
#include "src/screens/PauseScreen.h"

namespace nimbrel {

using GC = GameConstants;

// Both buttons share one handler, and btnTouch works out which was pressed. The listeners capture
// this, so the screen must outlive them. Events that are not touches are ignored.
void InGame::listenToTutorialButtons() {
    for (auto* button : {&skip_, &replay_}) {
        (*button)->addEventListener(engine::Event::TOUCH, [this](engine::Event& e) {
            if (auto* t = e.as<engine::TouchEvent>()) btnTouch(*t);
        });
    }
}

// Position, angle, efficiency and the body list are still read live. The angle is turned from
// radians into degrees, so pi / 2 is logged as 90.
void InGame::tutFixedRecord(std::uint32_t eventID, std::optional<std::string> data) const {
    // The values of a game that has not started moving: no wind, distance or score, full
    // energy, no speed, difficulty 0, no mates, resting by the start tree.
    const auto p = raven_->position();
    Logger::logData(eventID, 0, 0, 0, 100, p.x, p.y, scoreLayer_->efficiency(), 0,
                    raven_->angle() * 180 / std::numbers::pi, std::string(GC::ACTIVITY_GROUND), 0, 1,
                    space_.bodies(), std::string("Tree2"), 1, std::move(data));
}

// Reacts only to the start of a touch on a visible button, so holding a finger down does not
// repeat the action. Both buttons end in the same restart request, and the tutorial setting
// decides what the restarted game does. A touch on neither returns before the request.
void InGame::btnTouch(engine::TouchEvent& e) {
    if (e.getTouch(*skip_, engine::TouchPhase::Began) && skip_->visible()) {
        // Both records are written before the setting goes off, so they are still made while the
        // tutorial counts as on.
        tutFixedRecord(GC::EVENT_TUTORIAL_BUUBLE_HIDE, "ID=1");
        tutFixedRecord(GC::EVENT_TUTORIAL_SKIP, std::nullopt);
        tutorial_.hide();
        settings_.setTutOn(false);
    } else if (e.getTouch(*replay_, engine::TouchPhase::Began) && replay_->visible()) {
        // The setting is switched on first, so the replay record counts as a tutorial record.
        settings_.setTutOn(true);
        tutFixedRecord(GC::EVENT_TUTORIAL_REPLAY, std::nullopt);
    } else {
        return;
    }
    NavigationEvent request({GC::RESTART_GAME, false});
    dispatchEvent(request);
}

// Unlike tutFixedRecord, takes the activity and the contact from the raven's current state.
void InGame::tutorialRecord(std::uint32_t eventID, std::optional<std::string> data) const {
    record(eventID, calculateActivity(), ravenState_.contact(), ravenState_.lastContactID(), std::move(data));
}

bool InGame::touchOnPanels(const engine::Touch& touch) const {
    return touch.isOn(*pauseScreen_) || touch.isOn(*gameOver_) || touch.isOn(*skip_) || touch.isOn(*replay_);
}

// The text "no choice" is the marker for an unset input. forgetInputChoice writes the same text,
// and the two must stay identical.
bool InGame::touchChoseInput() const {
    return mouseChoice_ != "no choice";
}

void InGame::forgetInputChoice() {
    mouseChoice_ = "no choice";
}

void InGame::hideSkipButton() {
    skip_->setVisible(false);
}

// Inputs are numbered from 1, so input 5 is uiButtons_[4]. A number of 0 or one past the end makes
// at() throw. Frame 0 is the enabled look and frame 1, set by disableAllInputs, the disabled one.
void InGame::enableInputs(std::initializer_list<int> inputs) {
    for (int n : inputs) {
        auto& clip = *uiButtons_.at(static_cast<std::size_t>(n - 1));
        clip.setTouchable(true);
        clip.setCurrentFrame(0);
    }
}

void InGame::disableAllInputs() {
    for (auto& b : uiButtons_) {
        b->setTouchable(false);
        b->setCurrentFrame(1);
    }
}

// Leaves the frames alone, so the buttons stop responding without changing their look.
void InGame::makeAllInputsUntouchable() {
    for (auto& b : uiButtons_)
        b->setTouchable(false);
}

// Indices 4 and 5 are inputs 5 and 6 in the numbering of enableInputs.
void InGame::disableWalkInputs() {
    uiButtons_[4]->setTouchable(false);
    uiButtons_[5]->setTouchable(false);
}

void InGame::hideGroundControls() {
    groundUI_->setVisible(false);
    disableWalkInputs();
}

// Takes the snapshot that restoreRaven puts back. The body's angle and the graphic's angle are
// separate values and both are kept. A field added here needs its counterpart there.
ingame::Tutorial::RavenState InGame::ravenState() const {
    ingame::Tutorial::RavenState s;
    const auto p = raven_->position();
    s.x = p.x;
    s.y = p.y;
    s.bodyAngle = raven_->angle();
    s.mode = ravenGraphic_->mode();
    s.angle = ravenGraphic_->angle();
    s.energy = ravenState_.energy();
    s.score = scoreLayer_->scoreDistance();
    s.speed = scoreLayer_->speed();
    return s;
}

void InGame::restoreRaven(const ingame::Tutorial::RavenState& s) {
    raven_->setPosition({s.x, s.y});
    // The legs are a body of their own and must be moved along: a raven at (300, 400) has its legs
    // at (285, 436).
    legs_->setPosition({s.x - 15, s.y + 36});
    ravenGraphic_->setAngle(s.angle);
    ravenGraphic_->setMode(s.mode);
    raven_->setAngle(s.bodyAngle);
    ravenState_.setEnergy(s.energy);
    scoreLayer_->setScoreDistance(s.score);
    scoreLayer_->setSpeed(s.speed);
    // Comes after energy, score and speed are set, so the display is refreshed from the restored
    // values.
    scoreLayer_->updateData(ravenState_.energy());
    // Vertical speed is not part of the snapshot. It is cleared so that the raven does not carry
    // the movement of the failed attempt into the retry.
    ravenState_.setSpeedY(0);
    PhysicsData::graphicsUpdate(*raven_);
    if (hit_) hit_->setAlpha(0);
    ravenState_.setNegativeSpeed(false);
}

void InGame::levelRaven() {
    raven_->setAngle(0);
    // Changing the body's angle does not turn the drawing, so it is updated here at once.
    PhysicsData::graphicsUpdate(*raven_);
}

double InGame::flightSpeed() const {
    return scoreLayer_->speed();
}

void InGame::setFlightSpeed(double v) {
    scoreLayer_->setSpeed(v);
}

// The start flag guards the record: a second call finds it cleared and does nothing, so each
// started glide is closed once. finishWalk works in the same way.
void InGame::finishGlide() {
    if (!ravenState_.hasGlideStart()) return;
    ravenState_.setGlideStart(false);
    ravenState_.setGliding(0);
    record(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt);
}

void InGame::finishWalk() {
    if (!ravenState_.hasWalkStart()) return;
    ravenState_.setWalkStart(false);
    record(GC::EVENT_WALK_END, std::string(GC::ACTIVITY_GROUND_MOVING), ravenState_.contact(),
           ravenState_.lastContactID(), std::nullopt);
}

void InGame::stopWalking() {
    ravenState_.setWalking(false);
    ravenGraphic_->stopWalking();
}

// Ends walking and eating together, then switches off the effects of a meal before the graphic
// returns to its walking mode.
void InGame::endMeal() {
    stopWalking();
    ravenState_.setEating(false);
    excessParticle_->stop();
    scoreLayer_->stopGlow();
    scoreLayer_->stopEnergyEffect();
    ravenGraphic_->setMode(GC::WALK);
}

void InGame::stopScrolling() {
    // The spawner adds this speed to its gap count, so the count stands still too.
    bg_->setSpeed(0);
}

}  // namespace nimbrel

// The guided tutorial: stepping through its 27 bubbles, the touch that dismisses a bubble, the
// skip and replay buttons, and the end of the tutorial. Judging attempts and putting the raven
// and the objects back after a failure are in InGameTutorialAttempts.cpp.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>

#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/events/NavigationEvent.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/TutLayer.h"
#include "src/objects/GameBackground.h"
#include "src/screens/GameOver.h"
#include "src/screens/InGame.h"
#include "src/screens/PauseScreen.h"

namespace nimbrel {

using GC = GameConstants;

namespace {
// A bubble touch this soon after an attempt has ended leaves the bubble shown.
constexpr double DISMISS_GUARD_MS = 500;

std::string idData(std::uint32_t step) {
    return "ID=" + std::to_string(step);
}
}  // namespace

bool InGame::isReachArea() const {
    return tutLayer_ && tutLayer_->isReachArea();
}

void InGame::startTutorialGame() {
    if (!tutLayer_) tutLayer_ = std::make_shared<TutLayer>(app_);
    tutLayer_->init();
    tutLayer_->setVisible(true);
    addChild(tutLayer_);  // on top, under the hit effect
    // Registered after the control handler, which therefore sees a dismissing touch first;
    // once made it stays, and acts only while a tutorial game listens to touches.
    if (!tutTouchListener_) {
        tutTouchListener_ = addEventListener(engine::Event::TOUCH, [this](engine::Event& e) {
            if (auto* t = e.as<engine::TouchEvent>()) onTutTouch(*t);
        });
    }
}

void InGame::listenToTutorialButtons() {
    for (auto* button : {&skip_, &replay_}) {
        (*button)->addEventListener(engine::Event::TOUCH, [this](engine::Event& e) {
            if (auto* t = e.as<engine::TouchEvent>()) btnTouch(*t);
        });
    }
}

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

void InGame::tutRecord(std::uint32_t eventID, std::optional<std::string> data) const {
    record(eventID, calculateActivity(), lastContactOpt(), lastContactID_, std::move(data));
}

void InGame::tutFixedRecord(std::uint32_t eventID, std::optional<std::string> data) const {
    // The values of a game that has not started moving: no wind, distance or score, full
    // energy, no speed, difficulty 0, no mates, resting by the start tree.
    const auto p = raven_->position();
    Logger::logData(eventID, 0, 0, 0, 100, p.x, p.y, scoreLayer_->efficiency(), 0,
                    raven_->angle() * 180 / std::numbers::pi, std::string(GC::ACTIVITY_GROUND), 0, 1,
                    space_.bodies(), std::string("Tree2"), 1, std::move(data));
}

void InGame::showTutStep(std::uint32_t n) {
    tutLayer_->setSeqNo(n);
    tutLayer_->setIsPaused(true);
    tutLayer_->nextSeq();
    tutRecord(GC::EVENT_TUTORIAL_BUBBLE_SHOW, idData(n));
}

void InGame::playTutorial() {
    if (!tutLayer_) return;
    auto& tut = *tutLayer_;
    if (tut.isPaused()) {
        bg_->setSpeed(0);
        mouseChoice_ = "no choice";
        return;
    }
    switch (tut.seqNo()) {
        case 1:
            showTutStep(2);
            break;
        case 2:
            showTutStep(3);
            enableInputs({2});
            break;
        case 3:
            Data::gameState = GC::IDLE;
            tut.setSeqNo(4);
            collectTutData();
            break;
        case 4:
            Data::gameState = GC::IDLE;
            enableInputs({2});
            collectTutData();
            break;
        case 5:
            showTutStep(6);
            createTutObjects();
            enableInputs({3});
            break;
        case 6:
            Data::gameState = GC::FLYING;
            tut.setSeqNo(7);
            collectTutData();
            // The attempt starts within the speed range, but a retry restores the speed as it
            // was recorded.
            scoreLayer_->setSpeed(std::clamp(scoreLayer_->speed(), 4000.0, 6500.0));
            break;
        case 7:
        case 10:
        case 13:
            Data::gameState = GC::FLYING;
            if (tut.seqNo() == 13)
                enableInputs({1, 4});
            else
                enableInputs({3});
            collectTutData();
            break;
        case 8:
            showTutStep(9);
            enableInputs({3});
            break;
        case 9:
        case 12:
        case 21:
        case 24:
            Data::gameState = GC::FLYING;
            tut.setSeqNo(tut.seqNo() + 1);
            collectTutData();
            break;
        case 11:
            showTutStep(12);
            enableInputs({1, 4});
            break;
        case 14:
            showTutStep(15);
            createTutObjects();
            enableInputs({5, 6});
            collectTutData();
            break;
        case 15:
            Data::gameState = GC::GROUND;
            enableInputs({5, 6});
            collectTutData();
            break;
        case 16:
            collectTutData();
            Data::gameState = GC::GROUND;
            break;
        case 17:
            showTutStep(18);
            enableInputs({1, 2, 3, 4});
            break;
        case 18:
            Data::gameState = GC::GROUND;
            tut.setSeqNo(19);
            collectTutData();
            break;
        case 19:
            Data::gameState = GC::GROUND;
            enableInputs({1, 2, 3, 4});
            collectTutData();
            break;
        case 20:
            showTutStep(21);
            enableInputs({2, 3, 4});
            wind_.blowSteady(true);
            break;
        case 22:
        case 25:
            Data::gameState = GC::FLYING;
            enableInputs({2, 3, 4});
            collectTutData();
            break;
        case 23:
            showTutStep(24);
            createTutObjects();
            enableInputs({2, 3, 4});
            wind_.blowSteady(false);
            break;
        case 26:
            showTutStep(27);
            enableInputs({1, 2, 3, 4, 5, 6});
            break;
        case 27:
            endTutorial();
            break;
        default:
            break;
    }
}

void InGame::endTutorial() {
    Data::gameState = GC::FLYING;
    settings_.setTutOn(false);
    // The wind cycle was held back at the take-off; it starts its 4 s delay now.
    wind_.startCycle();
}

void InGame::onTutTouch(engine::TouchEvent& e) {
    if (!Data::isTutOn || !tutLayer_ || !listeningToControls()) return;
    if (!tutLayer_->isPaused() || Data::gameState == GC::PAUSE) return;
    auto* st = stage();
    if (!st) return;
    const auto touch = e.getTouch(*st);
    if (!touch || touch->phase != engine::TouchPhase::Began) return;
    if (touch->isOn(*pauseScreen_) || touch->isOn(*gameOver_) || touch->isOn(*skip_) || touch->isOn(*replay_))
        return;
    if (now() - lastTutTimeCompleted_ < DISMISS_GUARD_MS) return;
    skip_->setVisible(false);
    tutLayer_->setIsPaused(false);
    tutLayer_->hideBubble();
    // The controls saw this touch first; when it chose no enabled input it only dismisses.
    dismissingTouch_ = mouseChoice_ == "no choice";
    tutRecord(GC::EVENT_TUTORIAL_BUUBLE_HIDE, idData(tutLayer_->seqNo()));
}

void InGame::btnTouch(engine::TouchEvent& e) {
    if (e.getTouch(*skip_, engine::TouchPhase::Began) && skip_->visible()) {
        tutFixedRecord(GC::EVENT_TUTORIAL_BUUBLE_HIDE, idData(1));
        tutFixedRecord(GC::EVENT_TUTORIAL_SKIP, std::nullopt);
        if (tutLayer_) tutLayer_->setVisible(false);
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

}  // namespace nimbrel

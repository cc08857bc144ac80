// The wind: a chain of one-shot timers, one step pending at a time. From 4 s after take-off:
// a calm of Data.windDelay, then a gust whose whole-number target is drawn within ±maxWind,
// rising one step a second for windDuration / 2 steps (overshooting when that is not whole),
// then falling a step a second until the wind rounds to 0, and calm again. Each gust raises the
// limit of the next by windIncreaseRate up to maxWindSpeed. The gauge masks uncover the side
// the wind blows from; the leaves blow with it.

#include "src/screens/ingame/Wind.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/layers/WindLayer.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel::ingame {

using GC = GameConstants;

namespace {
constexpr double STEP_MS = 1000;
constexpr double FIRST_CALM_MS = 4000;
}  // namespace

Wind::Wind(const Data& data, engine::TimerQueue& timers, engine::Random& random)
    : data_(data), timers_(timers), random_(random) {}

Wind::~Wind() = default;

void Wind::setGauge(std::shared_ptr<engine::Image> maskLeft, std::shared_ptr<engine::Image> maskRight) {
    maskLeft_ = std::move(maskLeft);
    maskRight_ = std::move(maskRight);
}

void Wind::newGame(engine::DisplayObjectContainer& screen) {
    targetWind_ = 0;
    if (leaves_) leaves_->removeFromParent();
    leaves_ = std::make_shared<WindLayer>(random_);
    leaves_->setAlpha(0);
    screen.addChild(leaves_);
    maskLeft_->setScaleX(1);
    maskRight_->setScaleX(1);
    SoundManager::getInstance().stopSound("Wind");
    wind_ = 0;
    timer_.reset();
    maxWind_ = GC::INIT_MAXWIND;
}

void Wind::frame() {
    auto& sounds = SoundManager::getInstance();
    if (targetWind_ == 0 && leaves_ && leaves_->alpha() > 0) {
        leaves_->setAlpha(leaves_->alpha() - leaves_->alpha() / 10);
        sounds.stopSound("Wind");
    } else if (data_.isSFXOn && data_.gameState != GC::PAUSE) {
        const double volume = std::abs(wind_ / data_.maxWindSpeed);
        const double v = std::isnan(volume) ? 0 : volume;
        sounds.playSound("Wind", v);
        sounds.setSoundVolume("Wind", v);
    }
}

void Wind::startCycle() {
    if (!timer_) timer_ = std::make_unique<engine::Timer>(timers_, FIRST_CALM_MS, [this] { generateWind(); });
    timer_->start();
}

void Wind::stopCycle() {
    if (timer_) timer_->stop();
}

void Wind::nextStep(double delayMs, void (Wind::*step)()) {
    // The timer runs a copy of its callback, so the running step may replace it.
    if (!timer_) timer_ = std::make_unique<engine::Timer>(timers_, delayMs, nullptr);
    timer_->setDelay(delayMs);
    timer_->setCallback([this, step] { (this->*step)(); });
    timer_->start();
}

void Wind::generateWind() {
    targetWind_ = 0;
    wind_ = 0;
    if (leaves_) leaves_->setIsWindBlowing(false);
    maskLeft_->setScaleX(1);
    maskRight_->setScaleX(1);
    nextStep(data_.windDelay, &Wind::startWind);
}

void Wind::startWind() {
    const double r = random_.next();
    targetWind_ = engine::toInt32(std::ceil(r * maxWind_ * 2) - maxWind_);
    wind_ = 0;
    if (leaves_) {
        leaves_->clearLeaves();
        leaves_->setAlpha(1);
        leaves_->setSpeed(0);
        leaves_->setIsWindBlowing(true);
    }
    maskRight_->setScaleX(1 - wind_ / data_.maxWindSpeed);
    if (maxWind_ < data_.maxWindSpeed)
        maxWind_ = engine::toInt32(maxWind_ + data_.windIncreaseRate);
    else
        maxWind_ = engine::toInt32(data_.maxWindSpeed);
    nextStep(STEP_MS, &Wind::raiseWind);
}

void Wind::raiseWind() {
    wind_ += targetWind_ / (data_.windDuration / 2);
    if (leaves_) leaves_->setSpeed(leavesSpeed(false));
    updateMasks();
    nextStep(STEP_MS, std::abs(wind_) < std::abs(targetWind_) ? &Wind::raiseWind : &Wind::slowWind);
}

void Wind::slowWind() {
    wind_ -= targetWind_ / (data_.windDuration / 2);
    if (leaves_) leaves_->setSpeed(leavesSpeed(true));
    updateMasks();
    nextStep(STEP_MS, engine::roundHalfUp(wind_) == 0 ? &Wind::generateWind : &Wind::slowWind);
}

double Wind::leavesSpeed(bool whole) const {
    // Light winds blow the leaves at a fixed pace; stronger ones in proportion.
    const double rounded = engine::roundHalfUp(wind_);
    if (wind_ < 15 && rounded > 0) return 4;
    if (wind_ > -15 && rounded < 0) return -4;
    return (whole ? rounded : wind_) / (data_.maxWindSpeed / 40);
}

void Wind::updateMasks() {
    if (wind_ < 0)
        maskLeft_->setScaleX(1 - std::abs(wind_) / data_.maxWindSpeed);
    else
        maskRight_->setScaleX(1 - wind_ / data_.maxWindSpeed);
}

void Wind::hideLeaves() {
    if (leaves_) leaves_->setVisible(false);
}

void Wind::showLeaves() {
    if (leaves_) leaves_->setVisible(true);
}

void Wind::stillLeaves() {
    if (leaves_) leaves_->setSpeed(0);
}

void Wind::blowLeavesAtWind() {
    if (leaves_) leaves_->setSpeed(wind_);
}

void Wind::blowSteady(bool headwind) {
    const double max = data_.maxWindSpeed;
    if (headwind) {
        wind_ = -32;
        targetWind_ = -max;
    } else {
        wind_ = max / 4;
        targetWind_ = max;
    }
    if (leaves_) {
        leaves_->setSpeed(wind_ / (max / 40));
        leaves_->setVisible(true);
        leaves_->setIsWindBlowing(true);
        leaves_->setAlpha(1);
    }
    // A wind stronger than the gauge's range fills it (the mask never turns inside out).
    const double uncovered = std::clamp(1 - std::abs(wind_) / max, 0.0, 1.0);
    (headwind ? maskLeft_ : maskRight_)->setScaleX(uncovered);
}

void Wind::calm() {
    wind_ = targetWind_ = 0;
    if (leaves_) {
        leaves_->setSpeed(0);
        leaves_->setIsWindBlowing(false);
        leaves_->setAlpha(0);
    }
    maskLeft_->setScaleX(1);
    maskRight_->setScaleX(1);
}

}  // namespace nimbrel::ingame

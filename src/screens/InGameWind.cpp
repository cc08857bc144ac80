// The wind: a chain of one-shot timers, one step pending at a time. From 4 s after take-off:
// a calm of Data.windDelay, then a gust whose whole-number target is drawn within ±maxWind,
// rising one step a second for windDuration / 2 steps (overshooting when that is not whole),
// then falling a step a second until the wind rounds to 0, and calm again. Each gust raises the
// limit of the next by windIncreaseRate up to maxWindSpeed. The gauge masks uncover the side
// the wind blows from; the leaves blow with it.

#include <cmath>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/layers/WindLayer.h"
#include "src/screens/InGame.h"

namespace nimbrel {

namespace {
constexpr double STEP_MS = 1000;
constexpr double FIRST_CALM_MS = 4000;
}  // namespace

// Starts the pending step again with its full delay (a resume), or the first one after a
// take-off, which has discarded the timer.
void InGame::startWindTimer() {
    if (!windTimer_)
        windTimer_ =
            std::make_unique<engine::Timer>(app_.timers(), FIRST_CALM_MS, [this] { generateWind(); });
    windTimer_->start();
}

void InGame::nextWindStep(double delayMs, void (InGame::*step)()) {
    // The timer runs a copy of its callback, so the running step may replace it.
    if (!windTimer_) windTimer_ = std::make_unique<engine::Timer>(app_.timers(), delayMs, nullptr);
    windTimer_->setDelay(delayMs);
    windTimer_->setCallback([this, step] { (this->*step)(); });
    windTimer_->start();
}

void InGame::generateWind() {
    targetWind_ = 0;
    wind_ = 0;
    if (windEffect_) windEffect_->setIsWindBlowing(false);
    windMaskLeft_->setScaleX(1);
    windMaskRight_->setScaleX(1);
    nextWindStep(Data::windDelay, &InGame::startWind);
}

void InGame::startWind() {
    const double r = app_.random().next();
    targetWind_ = engine::toInt32(std::ceil(r * maxWind_ * 2) - maxWind_);
    wind_ = 0;
    if (windEffect_) {
        windEffect_->clearLeaves();
        windEffect_->setAlpha(1);
        windEffect_->setSpeed(0);
        windEffect_->setIsWindBlowing(true);
    }
    windMaskRight_->setScaleX(1 - wind_ / Data::maxWindSpeed);
    if (maxWind_ < Data::maxWindSpeed)
        maxWind_ = engine::toInt32(maxWind_ + Data::windIncreaseRate);
    else
        maxWind_ = engine::toInt32(Data::maxWindSpeed);
    nextWindStep(STEP_MS, &InGame::raiseWind);
}

void InGame::raiseWind() {
    wind_ += targetWind_ / (Data::windDuration / 2);
    if (windEffect_) windEffect_->setSpeed(leavesSpeed(false));
    updateWindMasks();
    nextWindStep(STEP_MS, std::abs(wind_) < std::abs(targetWind_) ? &InGame::raiseWind : &InGame::slowWind);
}

void InGame::slowWind() {
    wind_ -= targetWind_ / (Data::windDuration / 2);
    if (windEffect_) windEffect_->setSpeed(leavesSpeed(true));
    updateWindMasks();
    nextWindStep(STEP_MS, engine::roundHalfUp(wind_) == 0 ? &InGame::generateWind : &InGame::slowWind);
}

double InGame::leavesSpeed(bool whole) const {
    // Light winds blow the leaves at a fixed pace; stronger ones in proportion.
    const double rounded = engine::roundHalfUp(wind_);
    if (wind_ < 15 && rounded > 0) return 4;
    if (wind_ > -15 && rounded < 0) return -4;
    return (whole ? rounded : wind_) / (Data::maxWindSpeed / 40);
}

void InGame::updateWindMasks() {
    if (wind_ < 0)
        windMaskLeft_->setScaleX(1 - std::abs(wind_) / Data::maxWindSpeed);
    else
        windMaskRight_->setScaleX(1 - wind_ / Data::maxWindSpeed);
}

}  // namespace nimbrel

// The wind: a one-shot timer chain that, from 4 s after take-off, raises gusts and lets them
// fall again.

#include "src/screens/InGame.h"

namespace nimbrel {

void InGame::startWindTimer() {
    if (!windTimer_) windTimer_ = std::make_unique<engine::Timer>(app_.timers(), 4000, [] {});
    windTimer_->start();
}

void InGame::generateWind() {}

void InGame::startWind() {}

void InGame::raiseWind() {}

void InGame::slowWind() {}

}  // namespace nimbrel

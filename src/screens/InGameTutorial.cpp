// The guided tutorial: its scenarios, the judging of each attempt, retries, skip and replay.

#include "src/layers/TutLayer.h"
#include "src/screens/InGame.h"

namespace nimbrel {

void InGame::playTutorial() {}

void InGame::tutCheck() {}

bool InGame::isReachArea() const {
    return tutLayer_ && tutLayer_->isReachArea();
}

void InGame::onTutTouch(engine::TouchEvent&) {}

void InGame::btnTouch(engine::TouchEvent&) {}

void InGame::createTutObjects() {}

void InGame::restoreTutObjects() {}

void InGame::collectTutData() {}

void InGame::restoreTutData() {}

}  // namespace nimbrel

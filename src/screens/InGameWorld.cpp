// Where the game loop meets the world's actors, the collision checks, the ground step and the
// tutorial. Each hook is called at its place in the loop; the actor, collision, ground and
// tutorial work fills them in. Until then the world holds only the raven.

#include "src/layers/TutLayer.h"
#include "src/screens/InGame.h"

namespace nimbrel {

// Overlap checks of the raven and its legs against every actor (landing surfaces, trunks,
// food, mates, thermals, cats).
void InGame::checkCollision() {}

// One step on the ground: friction, walking, eating, mating, walking off a raised surface.
void InGame::groundTick() {}

// One step of the tutorial state: the current bubble and its scenario.
void InGame::playTutorial() {}

// The tutorial's check of the current scenario during flight.
void InGame::tutCheck() {}

// The spawner: new obstacles, food, mates, thermals and cats as the world scrolls.
void InGame::initObject() {}

// Creates an obstacle of `type`; the start placement puts the start tree under the raven.
void InGame::createObstacle(std::int32_t, bool) {}

// Obstacles and food scroll with the world.
void InGame::animateObstacle() {}

// Cats stalk and pounce.
void InGame::animateCat() {}

std::optional<std::string> InGame::mealData() const {
    return std::nullopt;
}

bool InGame::isReachArea() const {
    return tutLayer_ && tutLayer_->isReachArea();
}

}  // namespace nimbrel

// The spawner: when the next object comes up ahead of the raven, what it is, and where its
// bodies and graphics go.

#include "src/screens/InGame.h"

namespace nimbrel {

void InGame::initObject() {}

void InGame::createObstacle(std::int32_t, std::int32_t, bool, bool) {}

void InGame::createFood(std::int32_t, std::int32_t, double, const engine::PhysicsBody*, bool) {}

void InGame::createMate(std::int32_t, double) {}

void InGame::createSoaring(std::int32_t) {}

void InGame::createCat(double) {}

}  // namespace nimbrel

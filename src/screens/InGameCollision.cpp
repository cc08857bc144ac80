// Contacts of the raven and its legs with the world: landing surfaces, crashes, tree trunks,
// food, mates and thermals.

#include "src/screens/InGame.h"

namespace nimbrel {

void InGame::checkCollision() {}

}  // namespace nimbrel

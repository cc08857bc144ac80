// The cat animator: cats stalk, pounce and attack.

#include "src/screens/InGame.h"

namespace nimbrel {

void InGame::animateCat() {}

void InGame::catsOffClock() {}

void InGame::catsOnClock() {}

}  // namespace nimbrel

// The obstacle animator: holds objects back until their turn, scrolls them in with the ground,
// moves living food, plays their sounds, and logs and removes arrivals and departures.

#include "src/screens/InGame.h"

namespace nimbrel {

void InGame::animateObstacle() {}

// A paused game takes food, mates and thermals off the animation clock and puts them back.
void InGame::worldOffClock() {}

void InGame::worldOnClock() {}

}  // namespace nimbrel

// One step on the ground: caws, walking, the slide after a hop, eating, mating, friction and
// walking off a raised surface.

#include "src/screens/InGame.h"

namespace nimbrel {

void InGame::groundTick() {}

std::optional<std::string> InGame::mealData() const {
    return std::nullopt;
}

}  // namespace nimbrel

/*
 * Turns a body whose graphic is a Food into record text, or takes it out of the world; for any
 * other body the text is empty, yet removeFood still takes the body out of the space.
 */
#include "src/screens/ingame/ActorBodies.h"

#include <cstdio>

#include "src/GameConstants.h"
#include "src/objects/Food.h"

namespace nimbrel::ingame {

using GC = GameConstants;

std::string foodData(const engine::PhysicsBody& body) {
    const auto food = graphicAs<Food>(body);
    if (!food) return {};
    const auto type = static_cast<std::size_t>(food->type());
    // A type outside the name table leaves the name empty, so the record keeps its form:
    // "ActorID=|InstanceID=5".
    const std::string name = type < GC::ACTOR_FOOD.size() ? std::string(GC::ACTOR_FOOD[type]) : "";
    return "ActorID=" + name + "|InstanceID=" + std::to_string(food->id());
}

std::string recordNumber(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f", v + 0.0);  // + 0.0 turns −0 into 0
    return buf;
}

void removeFood(engine::PhysicsSpace& space, engine::PhysicsBody& body, bool emptyGraphic) {
    if (const auto food = graphicAs<Food>(body)) {
        food->remove();
        if (emptyGraphic) food->removeChildren();
        food->removeFromParent();
    }
    space.remove(body);
}

}  // namespace nimbrel::ingame

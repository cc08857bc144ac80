#pragma once
// What the contact and ground steps share about actor bodies: a body's graphic as its actor
// class, a food body's record text, a whole number as record text, and taking an eaten food out
// of the world.

#include <memory>
#include <string>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSpace.h"
#include "src/PhysicsData.h"

namespace nimbrel::ingame {

// The body's graphic as a T, or null when it is none.
template <class T>
std::shared_ptr<T> graphicAs(const engine::PhysicsBody& body) {
    const auto* data = PhysicsData::userData(body);
    return data ? std::dynamic_pointer_cast<T>(data->graphic) : nullptr;
}

// "ActorID=<food actor name>|InstanceID=<id>" for a food body's records; empty for any other body.
std::string foodData(const engine::PhysicsBody& food);
// A whole number as record text ("3", never "-0").
std::string recordNumber(double v);
// An eaten food leaves the world: its animations off the clock, its graphic (emptied first when
// `emptyGraphic`) out of its container and its body out of the space.
void removeFood(engine::PhysicsSpace& space, engine::PhysicsBody& food, bool emptyGraphic);

}  // namespace nimbrel::ingame

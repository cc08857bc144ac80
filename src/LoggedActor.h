#pragma once
// What the gameplay event log reads of an actor.

#include <cstdint>
#include <string>

namespace nimbrel {

// What the event log reads of an actor's graphic (the graphic in a body's user data). The
// actor classes implement it; graphics that do not (the raven, its legs, the ground) are not
// listed in a record's actor positions.
class LoggedActor {
  public:
    enum class Kind { Food, Obstacle, Mate, Thermal, Cat };
    virtual ~LoggedActor() = default;
    virtual Kind actorKind() const = 0;
    // Food or obstacle type (index into the actor-name tables).
    virtual std::int32_t type() const = 0;
    // Obstacle variant number, from 1.
    virtual std::int32_t type2() const { return 0; }
    // Obstacle part: "landing" for a landing surface.
    virtual std::string part() const { return {}; }
    // Instance number.
    virtual std::int32_t id() const = 0;
    // Whether the actor has come onto the screen.
    virtual bool hasEntered() const = 0;
};

}  // namespace nimbrel

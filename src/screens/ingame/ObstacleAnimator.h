#pragma once
// The obstacle animator: holds obstacles, food, mates and thermals back until their turn,
// scrolls them in with the ground, moves living food, plays their sounds, and logs and removes
// arrivals and departures. It keeps no state of its own between frames: the actors carry it.

#include <cstdint>
#include <string>

#include "engine/app/Random.h"
#include "engine/display/DisplayObject.h"
#include "engine/physics/PhysicsSpace.h"

namespace nimbrel {
class Data;
}  // namespace nimbrel

namespace nimbrel::ingame {

class ObstacleAnimator {
  public:
    // What the animator reads of the game and asks of it.
    class World {
      public:
        virtual ~World() = default;
        // The game clock, in milliseconds.
        virtual double now() const = 0;
        // How far the ground scrolls in this frame (its speed times the frame factor).
        virtual double scrollStep() const = 0;
        // An actor's record with the raven's activity and last contact.
        virtual void logActor(std::uint32_t eventID, std::string data) const = 0;
    };

    ObstacleAnimator(Data& data, engine::PhysicsSpace& space, engine::Random& random, const World& world);

    // One frame of every actor other than the cats.
    void animateObstacle();
    // A paused game takes food, mates and thermals off the animation clock and puts them back.
    void offClock();
    void onClock();

    // "ActorID=<name>|InstanceID=<id>" (with the poster of a billboard) for an actor graphic;
    // empty for a graphic that is no actor.
    static std::string actorText(const engine::DisplayObject& graphic);

  private:
    Data& data_;
    engine::PhysicsSpace& space_;
    engine::Random& random_;
    const World& world_;
};

}  // namespace nimbrel::ingame

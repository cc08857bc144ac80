#pragma once
// The cat animator: the cats of a game wait out their hold-back at the spawn point, then stalk
// the raven along the ground, pounce when it is low within their range, attack while their body
// touches it (each attack and pounce costs the raven energy), and leave when they have scrolled
// off to the left.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Random.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSpace.h"

namespace nimbrel {
class Data;
}  // namespace nimbrel

namespace nimbrel::ingame {

class CatAnimator {
  public:
    // What the cats read of the game and ask of it.
    class World {
      public:
        virtual ~World() = default;
        // The game clock, in milliseconds.
        virtual double now() const = 0;
        virtual double frameFactor() const = 0;
        // The ground's scrolling speed.
        virtual double groundSpeed() const = 0;
        virtual const engine::PhysicsBody& raven() const = 0;
        virtual std::int32_t energy() const = 0;
        virtual void setEnergy(double v) = 0;
        // An actor's record with the raven's activity and last contact.
        virtual void logActor(std::uint32_t eventID, std::string data) const = 0;
    };

    CatAnimator(Data& data, engine::PhysicsSpace& space, engine::Random& random, World& world);

    // A new game has no cats.
    void clear() { cats_.clear(); }
    // A cat body joins the animator's list (the spawner's last step).
    void add(std::shared_ptr<engine::PhysicsBody> body) { cats_.push_back(std::move(body)); }
    const std::vector<std::shared_ptr<engine::PhysicsBody>>& cats() const { return cats_; }

    // One frame of every cat.
    void animateCat();
    // Ends every running attack with its record (the energy has run out).
    void endAttacks();
    // A paused game takes the cats off the animation clock and puts them back.
    void offClock();
    void onClock();

  private:
    Data& data_;
    engine::PhysicsSpace& space_;
    engine::Random& random_;
    World& world_;
    std::vector<std::shared_ptr<engine::PhysicsBody>> cats_;
};

}  // namespace nimbrel::ingame

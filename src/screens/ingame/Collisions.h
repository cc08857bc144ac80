#pragma once
// The contact step: what overlaps the raven's legs (landing surfaces) and then its body
// (obstacle parts, food, mates, thermals) becomes landings, crashes, meals, matings, thermal
// lift and trunk blocks; it also fades the hit effect, decides whether the flight buttons can be
// touched, and lets the raven drop off a surface it has walked off. It owns the thermal and
// trunk state and the last landing's time, changes the raven's shared state, and sees the rest
// of the game through World.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/Random.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSpace.h"
#include "src/screens/ingame/RavenState.h"

namespace nimbrel {

class Data;
class Hit;
class Raven;
class ScoreLayer;
}  // namespace nimbrel

namespace nimbrel::ingame {

class Collisions {
  public:
    // What the contact step reads of the game and asks of it.
    class World {
      public:
        virtual ~World() = default;
        // The game clock, in milliseconds, and the frame factor.
        virtual double now() const = 0;
        virtual double frameFactor() const = 0;
        // The raven's body, its legs probe and its graphic; the score display; the hit effect
        // (none before the first game).
        virtual engine::PhysicsBody& ravenBody() const = 0;
        virtual engine::PhysicsBody& legsBody() const = 0;
        virtual Raven& ravenGraphic() const = 0;
        virtual ScoreLayer& scoreLayer() const = 0;
        virtual Hit* hit() const = 0;
        // The scenery's speed.
        virtual void setGroundSpeed(double v) = 0;
        // The walking controls shown and touchable, or hidden and untouchable.
        virtual void setGroundControls(bool shown) = 0;
        // The flight buttons' touchability and frames for this tick's obstacle contact.
        virtual void showFlightButtons(bool noObstacleContact) = 0;
        // The touch under way no longer holds an input.
        virtual void forgetInputChoice() = 0;
        // A crash in a tutorial attempt: the raven has gone past the target area.
        virtual void passReachArea() = 0;
        // A record with the standard snapshot; the same with the speed and angle given; the
        // raven's activity for records.
        virtual void record(std::uint32_t eventID, std::optional<std::string> activity,
                            std::optional<std::string> contact, std::int32_t contactID,
                            std::optional<std::string> data) const = 0;
        virtual void recordAt(std::uint32_t eventID, std::optional<std::string> activity,
                              std::optional<std::string> contact, std::int32_t contactID,
                              std::optional<std::string> data, double speed, double angle) const = 0;
        virtual std::string calculateActivity() const = 0;
    };

    Collisions(Data& data, engine::Random& random, engine::PhysicsSpace& space, RavenState& raven,
               World& world);

    // A new game: free of trunks and thermals, never landed.
    void newGame();
    // One contact step.
    void checkCollision();

    // In a thermal in this tick (read by the efficiency reading; the energy running out ends it).
    bool inThermal() const { return inThermal_; }
    void setInThermal(bool v) { inThermal_ = v; }
    bool wasInThermal() const { return wasInThermal_; }
    // 0 free, 1 blocked to the left, 2 blocked to the right by a tree trunk.
    std::int32_t inTreeTrunk() const { return inTreeTrunk_; }
    void setInTreeTrunk(std::int32_t v) { inTreeTrunk_ = v; }
    // The last landing on a raised surface, in ms.
    double lastLandTime() const { return lastLandTime_; }

  private:
    // The legs touch a landing part: the raven lands when it descends slowly enough.
    void landOn(const engine::PhysicsBody& landing);
    // A crash into an obstacle part in flight.
    void crashInto(const engine::PhysicsBody& obstacle);
    // Contact of the raven's body with food: snapped up, caught or eaten.
    void touchFood(const std::shared_ptr<engine::PhysicsBody>& food);
    void touchMate(const std::shared_ptr<engine::PhysicsBody>& mate);
    void liftInThermal();

    Data& data_;
    engine::Random& random_;
    engine::PhysicsSpace& space_;
    RavenState& raven_;
    World& world_;
    std::int32_t inTreeTrunk_ = 0;
    bool inThermal_ = false, wasInThermal_ = false;
    double lastLandTime_ = 0;
};

}  // namespace nimbrel::ingame

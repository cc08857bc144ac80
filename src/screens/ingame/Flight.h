#pragma once
// The flight model: one flight step per frame while flying (turning, pose, energy, glide lift,
// wind, friction, gravity, the ceiling and the landing on the ground), the efficiency reading,
// the tuning-list lookups by angle class and speed band that the flaps share, and the
// horizontal motion with its limits and the distances, which the ground step uses too. It
// changes the raven's shared state and sees the rest of the game through World.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Random.h"
#include "engine/core/Geometry.h"
#include "engine/physics/PhysicsBody.h"
#include "src/screens/ingame/RavenState.h"

namespace nimbrel {

class Data;
class Raven;
class ScoreLayer;
}  // namespace nimbrel

namespace nimbrel::ingame {

class Flight {
  public:
    // What the flight step reads of the game and asks of it.
    class World {
      public:
        virtual ~World() = default;
        // The game clock, in milliseconds; the last frame's time and its frame factor.
        virtual double now() const = 0;
        virtual double elapsed() const = 0;
        virtual double frameFactor() const = 0;
        virtual double wind() const = 0;
        virtual bool inThermal() const = 0;
        // The raven's body, its legs probe and its graphic; the score display, which holds the
        // horizontal speed, the distances and the efficiency reading.
        virtual engine::PhysicsBody& ravenBody() const = 0;
        virtual engine::PhysicsBody& legsBody() const = 0;
        virtual Raven& ravenGraphic() const = 0;
        virtual ScoreLayer& scoreLayer() const = 0;
        // The scenery's speed: the world scrolls while the raven holds its right limit.
        virtual void setGroundSpeed(double v) = 0;
        // New objects ahead, or in the tutorial the attempt's check; true when the tutorial has
        // taken the game back to a bubble. Then the actors' frame.
        virtual bool newObjects() = 0;
        virtual void moveActors() = 0;
        // The energy has run out: none left, and outside the tutorial the game ends.
        virtual void energyRanOut() = 0;
        // A record with the standard snapshot.
        virtual void record(std::uint32_t eventID, std::optional<std::string> activity,
                            std::optional<std::string> contact, std::int32_t contactID,
                            std::optional<std::string> data) const = 0;
        // A crash in a tutorial attempt: the raven has gone past the target area.
        virtual void passReachArea() = 0;
        // The walking controls shown and touchable, or hidden and untouchable.
        virtual void setGroundControls(bool shown) = 0;
    };

    Flight(Data& data, engine::Random& random, RavenState& raven, World& world);

    // One flight step.
    void flyingTick();
    void calculateEfficiency();
    // Horizontal motion from `p` (the scenery scrolls instead while the raven moves right at its
    // right limit), the x limits, the raven's new position and the distances.
    void travel(engine::Point p);

    // Angle class of a commanded angle in degrees, and the speed band of a speed (0 to 6) by the
    // band's upper limits (the tuning's speedRangeLimits).
    static int angleClass(std::int32_t angle);
    static int speedBand(double speed, const std::vector<std::string>& limits);
    // Entry of a multiplier list (six per class) at band b and class c; the band is kept
    // within the class's six entries.
    static double multiplierAt(const std::vector<std::string>& list, int band, int angleClass);
    static double entry(const std::vector<std::string>& list, int index);

  private:
    // Touching the ground: a landing, or a crash landing above the landing speed.
    void land();

    Data& data_;
    engine::Random& random_;
    RavenState& raven_;
    World& world_;
};

}  // namespace nimbrel::ingame

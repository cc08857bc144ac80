#pragma once
// The ground step: caws, walking, the slide after a hop, eating, mating, the resting cost,
// ground friction and falling off a raised surface; the horizontal motion and distances are the
// flight's, asked for through World. Eating and mating start in the contact step; they run and
// end here, or end when a move interrupts them. It changes the raven's shared state and sees
// the rest of the game through World.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/app/Random.h"
#include "engine/core/Geometry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSpace.h"
#include "src/screens/ingame/RavenState.h"

namespace nimbrel {

class Data;
class Raven;
class ScoreLayer;
}  // namespace nimbrel

namespace nimbrel::ingame {

class Ground {
  public:
    // What the ground step reads of the game and asks of it.
    class World {
      public:
        virtual ~World() = default;
        // The game clock, in milliseconds; the last frame's time and its frame factor.
        virtual double now() const = 0;
        virtual double elapsed() const = 0;
        virtual double frameFactor() const = 0;
        // The raven's body, its legs probe and its graphic; the score display; the emitter of
        // the energy that turns into score.
        virtual engine::PhysicsBody& ravenBody() const = 0;
        virtual engine::PhysicsBody& legsBody() const = 0;
        virtual Raven& ravenGraphic() const = 0;
        virtual ScoreLayer& scoreLayer() const = 0;
        virtual engine::ParticleSystem& excessParticle() const = 0;
        // New objects ahead, or in the tutorial the attempt's check; true when the tutorial has
        // taken the game back to a bubble. Then the actors' frame.
        virtual bool newObjects() = 0;
        virtual void moveActors() = 0;
        // The energy has run out: none left, and outside the tutorial the game ends.
        virtual void energyRanOut() = 0;
        // The horizontal motion from `p`, the x limits and the distances, as in flight.
        virtual void travel(engine::Point p) = 0;
        // The walking controls shown and touchable, or hidden and untouchable.
        virtual void setGroundControls(bool shown) = 0;
        // A record with the standard snapshot, and the raven's activity for records.
        virtual void record(std::uint32_t eventID, std::optional<std::string> activity,
                            std::optional<std::string> contact, std::int32_t contactID,
                            std::optional<std::string> data) const = 0;
        virtual std::string calculateActivity() const = 0;
    };

    Ground(Data& data, engine::Random& random, engine::PhysicsSpace& space, RavenState& raven, World& world);

    // A new game: the first caw comes after 300 frames.
    void newGame() { nextRavenVoice_ = 300; }
    // One ground step.
    void groundTick();
    // A move interrupts the meal and the mating under way, each with its closing record.
    void interruptMealAndMating();

    // Countdown to the next caw, in frames.
    double nextRavenVoice() const { return nextRavenVoice_; }
    void setNextRavenVoice(double v) { nextRavenVoice_ = v; }

  private:
    void eatStep();
    void mateStep();
    // The surface under the raven has gone: it falls into flight.
    void dropIntoFlight();
    // The data of an interrupted meal's record (the food actor's name, instance and energy).
    std::optional<std::string> mealData() const;

    Data& data_;
    engine::Random& random_;
    engine::PhysicsSpace& space_;
    RavenState& raven_;
    World& world_;
    double nextRavenVoice_ = 300;
};

}  // namespace nimbrel::ingame

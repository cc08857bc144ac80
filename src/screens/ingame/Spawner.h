#pragma once
// The spawner: the difficulty ramp of the spawn rates, when the next object comes up ahead of
// the raven, what it is, and where its bodies and graphics go. Every object of normal play
// starts right of the screen at the spawn point and waits there for its hold-back distance (the
// obstacle animator counts it down).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClock.h"
#include "engine/app/Random.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSpace.h"

namespace nimbrel {
class Data;
}  // namespace nimbrel

namespace nimbrel::ingame {

class Spawner {
  public:
    // What the spawner reads of the game and hands to it.
    class World {
      public:
        virtual ~World() = default;
        // How far the ground scrolls in this frame (its speed times the frame factor).
        virtual double scrollStep() const = 0;
        // The tutorial scenario on show (0 outside the tutorial): it places the tutorial's food.
        virtual std::uint32_t tutorialScenario() const = 0;
        // A new cat for the cat animator.
        virtual void addCat(std::shared_ptr<engine::PhysicsBody> body) = 0;
    };

    Spawner(Data& data, engine::AnimationClock& clock, engine::Random& random, engine::PhysicsSpace& space,
            World& world);

    // Where actor graphics go: obstacles into `obstacles`, everything else into `objects`. Set
    // once, when the screen is built.
    void setContainers(std::shared_ptr<engine::DisplayObjectContainer> objects,
                       std::shared_ptr<engine::DisplayObjectContainer> obstacles);

    // The spawn rates, distances and weights for a raven `pixelDistance` into the game.
    void calculateRates(double pixelDistance);
    // One frame: counts the gap to the next object and spawns it when the gap is reached.
    void initObject();
    void createObstacle(std::int32_t type, std::int32_t distance, bool isStatic = false, bool isTut = false);
    void createFood(std::int32_t type, std::int32_t distance, double trunkX = 0,
                    const engine::PhysicsBody* trunkBody = nullptr, bool isTut = false);

    std::int32_t obstacleGapCount() const { return obstacleGapCount_; }
    void setObstacleGapCount(std::int32_t v) { obstacleGapCount_ = v; }
    double curMinDistance() const { return curMinDistance_; }
    double curMaxDistance() const { return curMaxDistance_; }
    double curFoodRate() const { return curFoodRate_; }
    double curCatRate() const { return curCatRate_; }
    double curNestRate() const { return curNestRate_; }
    double curObstacleRate() const { return curObstacleRate_; }
    double curMateRate() const { return curMateRate_; }
    const std::vector<double>& curObstacleWeights() const { return curObstacleWeights_; }
    const std::vector<double>& curFoodWeights() const { return curFoodWeights_; }

  private:
    void createMate(std::int32_t distance, double x);
    void createSoaring(std::int32_t distance);
    void createCat(double distance);
    // A new actor body from the body library with `graphic`, its graphic in `container` (which
    // makes its art) and the body in the space.
    std::shared_ptr<engine::PhysicsBody> addActor(const std::string& bodyName,
                                                  std::shared_ptr<engine::DisplayObject> graphic,
                                                  engine::DisplayObjectContainer& container);
    // True with a chance of `percent` in a hundred.
    bool chance(double percent);

    Data& data_;
    engine::AnimationClock& clock_;
    engine::Random& random_;
    engine::PhysicsSpace& space_;
    World& world_;
    std::shared_ptr<engine::DisplayObjectContainer> objectContainer_, obstacleContainer_;
    std::int32_t obstacleGapCount_ = 0;
    double curCatRate_ = 0, curFoodRate_ = 0, curObstacleRate_ = 0, curMinDistance_ = 0, curMaxDistance_ = 0,
           curNestRate_ = 0, curMateRate_ = 0;
    std::vector<double> curObstacleWeights_, curFoodWeights_;
};

}  // namespace nimbrel::ingame

// The flight and ground steps on their own, each with a small world that counts what the steps
// ask of it: who stops when the tutorial takes a frame over, who runs out of energy, and the
// horizontal motion the two steps share.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/particles/ParticleSystem.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/PhysicsData.h"
#include "src/layers/ScoreLayer.h"
#include "src/objects/Raven.h"
#include "src/screens/ingame/Flight.h"
#include "src/screens/ingame/Ground.h"
#include "src/screens/ingame/RavenState.h"
#include "support/ShellFixture.h"

namespace nimbrel::testing {
namespace {

using GC = GameConstants;

// What the two steps see: the raven's pieces, a fixed frame of 33.32 ms (frame factor 1) and a
// log of what they ask for.
class StepWorld : public ingame::Flight::World, public ingame::Ground::World {
  public:
    StepWorld(engine::Application& app, GameContext& context)
        : graphic(std::make_shared<Raven>(app.animationClock())),
          body(PhysicsData::createBody("raven_fly_0001", graphic)),
          legs(PhysicsData::createBody("legs")),
          score(std::make_shared<ScoreLayer>(context)),
          excess(std::make_shared<engine::ParticleSystem>(Assets::getParticleConfig("ExcessParticle"),
                                                          Assets::particleTexture())) {}

    ingame::Flight* flight = nullptr;
    double clock = 10000;
    bool tutorialTakesOver = false;
    int actorFrames = 0, energyRunOuts = 0, travels = 0;
    std::optional<double> groundSpeed;

    std::shared_ptr<Raven> graphic;
    std::shared_ptr<engine::PhysicsBody> body, legs;
    std::shared_ptr<ScoreLayer> score;
    std::shared_ptr<engine::ParticleSystem> excess;

    double now() const override { return clock; }
    double elapsed() const override { return 33.32; }
    double frameFactor() const override { return 1; }
    double wind() const override { return 0; }
    bool inThermal() const override { return false; }
    engine::PhysicsBody& ravenBody() const override { return *body; }
    engine::PhysicsBody& legsBody() const override { return *legs; }
    Raven& ravenGraphic() const override { return *graphic; }
    ScoreLayer& scoreLayer() const override { return *score; }
    engine::ParticleSystem& excessParticle() const override { return *excess; }
    void setGroundSpeed(double v) override { groundSpeed = v; }
    bool newObjects() override { return tutorialTakesOver; }
    void moveActors() override { ++actorFrames; }
    void energyRanOut() override { ++energyRunOuts; }
    void travel(engine::Point p) override {
        ++travels;
        flight->travel(p);
    }
    void record(std::uint32_t, std::optional<std::string>, std::optional<std::string>, std::int32_t,
                std::optional<std::string>) const override {}
    std::string calculateActivity() const override { return std::string(GC::ACTIVITY_GROUND); }
    void passReachArea() override {}
    void setGroundControls(bool) override {}
};

class RavenSteps : public ShellFixture {
  protected:
    engine::PhysicsSpace space;
    std::unique_ptr<StepWorld> world;
    ingame::RavenState raven;
    std::unique_ptr<ingame::Flight> flight;
    std::unique_ptr<ingame::Ground> ground;

    void SetUp() override {
        ShellFixture::SetUp();
        // No costs and no forces but the ones a case sets.
        data().isTutOn = false;
        data().isSFXOn = false;
        data().energyAtRest = 0;
        data().frictionOnGround = 0;
        data().groundWalkEnergy = 0;
        data().hopDistance = 2000;
        data().gravity = 0;
        data().maxSpeed = 21000;
        data().maxVisibleSpeed = 60;
        data().maxLandingSpeed = 5000;
        data().friction = {"0", "0", "0", "0"};
        data().windMultipliers = {"0", "0", "0", "0"};
        world = std::make_unique<StepWorld>(*app, *context);
        flight = std::make_unique<ingame::Flight>(data(), app->random(), raven, *world);
        ground = std::make_unique<ingame::Ground>(data(), app->random(), space, raven, *world);
        world->flight = flight.get();
        raven.setEnergy(1000);
        world->score->setSpeed(0);
        world->score->setScoreDistance(0);
        world->score->setPixelDistance(0);
    }
    void TearDown() override {
        ground.reset();
        flight.reset();
        world.reset();
        ShellFixture::TearDown();
    }
};

TEST_F(RavenSteps, WhenTheTutorialTakesAFrameOverTheGroundStepStopsAndTheFlightStepRunsOn) {
    world->tutorialTakesOver = true;
    data().gameState = GC::GROUND;
    world->body->setPosition({150, GC::GROUND_LEVEL});
    world->score->setSpeed(1000);
    ground->groundTick();
    EXPECT_EQ(world->actorFrames, 0);
    EXPECT_EQ(world->travels, 0);
    EXPECT_EQ(world->body->position().x, 150);

    data().gameState = GC::FLYING;
    world->body->setPosition({150, 300});
    flight->flyingTick();
    EXPECT_EQ(world->actorFrames, 1);
    EXPECT_EQ(world->body->position().x, 151);  // speed 1000 moves 1 point per unit of frame factor
}

TEST_F(RavenSteps, BothStepsLeaveAnExhaustedGameToTheWorldOnce) {
    raven.setEnergy(0);
    data().gameState = GC::GROUND;
    world->body->setPosition({150, GC::GROUND_LEVEL});
    ground->groundTick();
    EXPECT_EQ(world->energyRunOuts, 1);
    data().gameState = GC::FLYING;
    world->body->setPosition({150, 300});
    flight->flyingTick();
    EXPECT_EQ(world->energyRunOuts, 2);
}

// The shared motion from both steps: moving left into the left limit stops the raven there with
// no speed and no walk; only the flight step turns it to the right again (a raven on the ground
// keeps facing the way it walked).
TEST_F(RavenSteps, TheLeftLimitStopsTheRavenAndOnlyTheFlightStepTurnsItRight) {
    struct Case {
        std::uint32_t state;
        double y;
        bool stillLeft;
    };
    for (const Case& c : {Case{GC::GROUND, double(GC::GROUND_LEVEL), true}, Case{GC::FLYING, 300, false}}) {
        SCOPED_TRACE(c.state == GC::GROUND ? "ground" : "flight");
        data().gameState = c.state;
        raven.setGroundHeight(GC::GROUND_LEVEL);
        raven.setNegativeSpeed(true);
        raven.setWalking(true);
        world->body->setPosition({GC::RAVEN_MINX + 1, c.y});
        world->score->setSpeed(3000);
        if (c.state == GC::GROUND)
            ground->groundTick();
        else
            flight->flyingTick();
        EXPECT_EQ(world->body->position().x, GC::RAVEN_MINX);
        EXPECT_EQ(world->score->speed(), 0);
        EXPECT_FALSE(raven.isWalking());
        EXPECT_EQ(raven.isNegativeSpeed(), c.stillLeft);
    }
}

// At the right limit moving right, the world scrolls at the raven's speed and the raven stays;
// the distances count the same on the ground as in the air.
TEST_F(RavenSteps, AtTheRightLimitTheWorldScrollsAndBothStepsCountTheDistance) {
    for (const std::uint32_t state : {GC::GROUND, GC::FLYING}) {
        SCOPED_TRACE(state == GC::GROUND ? "ground" : "flight");
        data().gameState = state;
        world->groundSpeed.reset();
        world->score->setScoreDistance(0);
        world->score->setPixelDistance(0);
        raven.setNegativeSpeed(false);
        raven.setWalking(true);  // the walk keeps the ground's speed; its cost is 0
        raven.setGroundPressTime(world->clock);
        const double y = state == GC::GROUND ? double(GC::GROUND_LEVEL) : 300;
        world->body->setPosition({GC::RAVEN_MAXX, y});
        world->score->setSpeed(1400);
        if (state == GC::GROUND)
            ground->groundTick();
        else
            flight->flyingTick();
        EXPECT_EQ(world->body->position().x, GC::RAVEN_MAXX);
        ASSERT_TRUE(world->groundSpeed.has_value());
        EXPECT_DOUBLE_EQ(*world->groundSpeed, 1.4);
        EXPECT_DOUBLE_EQ(world->score->scoreDistance(), 1400.0 / (21000.0 / 60 * 4));
        EXPECT_DOUBLE_EQ(world->score->pixelDistance(), 1.4);
    }
}

}  // namespace
}  // namespace nimbrel::testing

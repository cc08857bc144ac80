/*
 * Checks how many particles live at a given time as emission starts, stops, runs out or loses its
 * clock. The system moves only when the clock it was added to advances, so each test starts it,
 * runs the clock and compares the count with rate times time. Expected numbers follow from the
 * description below: 50 births a second and a life of exactly 1 s.
 */
#include <gtest/gtest.h>

#include "TestTextures.h"
#include "engine/anim/AnimationClock.h"
#include "engine/particles/ParticleSystem.h"

namespace engine {
namespace {

// 50 particles living 1 s: one new particle every 20 ms while emitting.
constexpr const char* kPex = R"(<particleEmitterConfig>
  <maxParticles value="50"/>
  <particleLifeSpan value="1.0"/>
  <particleLifespanVariance value="0"/>
  <angle value="270"/>
  <speed value="100"/>
  <gravity x="0" y="200"/>
  <startParticleSize value="8"/>
  <FinishParticleSizeVariance value="0"/>
  <startColor red="1" green="0.5" blue="0" alpha="1"/>
  <finishColor red="1" green="0" blue="0" alpha="0"/>
  <blendFuncSource value="770"/>
  <blendFuncDestination value="1"/>
  <duration value="-1"/>
  <emitterType value="0"/>
</particleEmitterConfig>)";

// Advances in steps of 10 ms. Repeated addition of 0.01 is inexact, and the small margin keeps a
// sum that ends just below the target from causing one step too many.
void run(AnimationClock& clock, double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.01)
        clock.advanceTime(0.01);
}

struct ParticleFixture : ::testing::Test {
    AnimationClock clock;
    std::shared_ptr<ParticleSystem> ps =
        std::make_shared<ParticleSystem>(ParticleConfig::parse(kPex), testing::solidTexture(16, 16));
    // Being on the clock does not start emission; a test has to call start() as well.
    void SetUp() override { clock.add(ps); }
};

TEST_F(ParticleFixture, ParsesTheDescription) {
    const ParticleConfig& c = ps->config();
    EXPECT_EQ(c.maxParticles, 50);
    EXPECT_EQ(c.blend, BlendMode::Add);
    EXPECT_DOUBLE_EQ(c.gravityY, 200);
    EXPECT_DOUBLE_EQ(c.startColor.g, 0.5);
    EXPECT_THROW(ParticleConfig::parse("<nothing/>"), std::runtime_error);
    // A life span of zero is refused even though the root element is right.
    EXPECT_THROW(
        ParticleConfig::parse("<particleEmitterConfig><particleLifeSpan value='0'/></particleEmitterConfig>"),
        std::runtime_error);
}

TEST_F(ParticleFixture, CountGrowsAtTheEmissionRateUpToCapacity) {
    run(clock, 0.5);
    EXPECT_EQ(ps->numParticles(), 0);  // not started
    ps->start();
    run(clock, 0.2);
    // 0.2 s at one birth per 20 ms gives 10; the tolerance of 1 allows for a birth that falls on a
    // step's edge.
    EXPECT_NEAR(ps->numParticles(), 10, 1);
    run(clock, 0.3);
    EXPECT_NEAR(ps->numParticles(), 25, 1);
    run(clock, 2.0);
    EXPECT_EQ(ps->numParticles(), 50);  // steady state: births replace deaths
    EXPECT_TRUE(ps->isEmitting());
}

TEST_F(ParticleFixture, StopLetsParticlesDieOutAndStopWithClearEmptiesAtOnce) {
    ps->start();
    run(clock, 2.0);
    ps->stop();
    EXPECT_FALSE(ps->isEmitting());
    run(clock, 0.5);
    // Half a life after stopping, only particles born in the last 0.5 s of emission remain: 0.5 ×
    // 50 = 25.
    EXPECT_NEAR(ps->numParticles(), 25, 1);
    run(clock, 0.6);
    EXPECT_EQ(ps->numParticles(), 0);

    ps->start();
    run(clock, 0.5);
    EXPECT_GT(ps->numParticles(), 0);
    ps->stop(true);
    EXPECT_EQ(ps->numParticles(), 0);
}

TEST_F(ParticleFixture, TimedEmissionEndsByItself) {
    ps->start(0.3);
    run(clock, 0.3);
    EXPECT_FALSE(ps->isEmitting());
    const int born = ps->numParticles();
    EXPECT_NEAR(born, 15, 1);
    run(clock, 0.5);
    EXPECT_EQ(ps->numParticles(), born);  // all still alive, none added
    run(clock, 0.6);
    // The youngest was born by 0.3 s and so is dead by 1.3 s; the clock now stands at 1.4 s.
    EXPECT_EQ(ps->numParticles(), 0);
}

TEST_F(ParticleFixture, OffTheClockNothingMoves) {
    ps->start();
    run(clock, 0.4);
    clock.remove(ps.get());
    const int n = ps->numParticles();
    run(clock, 2.0);
    // About 20 particles were alive at the removal. Still on the clock, the system would have
    // filled up to 50 in these 2 s.
    EXPECT_EQ(ps->numParticles(), n);
}

}  // namespace
}  // namespace engine

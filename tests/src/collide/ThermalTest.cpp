// Thermals lift a raven flying through them below y 200 by the lift of its pitch, cap the
// climb above it, and log one start and one end per passage.

#include <gtest/gtest.h>

#include "collide/CollideFixture.h"
#include "src/objects/Soaring.h"

namespace nimbrel {
namespace {

using Thermal = testing::CollideFixture;
using GC = GameConstants;

TEST_F(Thermal, LiftByPitchBelowY200AndTheClimbCappedAbove) {
    struct Row {
        std::int32_t angle;
        double y, speedY;
        bool capped;
        double lift;  // per unit of frame factor
    };
    const std::vector<Row> rows = {
        {-45, 400, 0, false, 10}, {-30, 400, 0, false, 20}, {0, 201, 0, false, 30},
        {30, 400, 0, false, 40},  {0, 200, 500, true, 0},   {0, 180, 50, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.angle << " at y " << r.y);
        fly();
        data().soaringUplifts = {"10", "20", "30", "40"};
        data().maxVerticleSpeed = 100;
        placeRaven(150, r.y);
        addBody("Thermal", std::make_shared<Soaring>(app->animationClock(), 0), 150, 400,
                game->objectContainer());
        game->ravenGraphic().setAngle(r.angle);
        game->setSpeedY(r.speedY);
        app->stepFrame();
        EXPECT_TRUE(game->inThermal());
        if (r.capped)
            EXPECT_DOUBLE_EQ(game->speedY(), 100);
        else
            EXPECT_NEAR(game->speedY(), r.speedY + r.lift * game->frameFactor(), 1e-9);
    }
}

TEST_F(Thermal, OneStartAndOneEndPerPassageAndLandingInsideEndsIt) {
    fly();
    auto thermal = addBody("Thermal", std::make_shared<Soaring>(app->animationClock(), 0), 150, 400,
                           game->objectContainer());
    placeRaven(150, 400);
    app->runFrames(5);
    EXPECT_EQ(count(GC::EVENT_THERMAL_START), 1);
    EXPECT_EQ(count(GC::EVENT_THERMAL_END), 0);
    EXPECT_TRUE(game->wasInThermal());
    thermal->setPosition({900, 400});
    app->runFrames(3);
    EXPECT_EQ(count(GC::EVENT_THERMAL_END), 1);
    EXPECT_FALSE(game->inThermal());

    // Back in, then down on the ground inside it: no lift on the ground, so the next tick ends it.
    thermal->setPosition({180, 500});
    placeRaven(180, 500);
    app->stepFrame();
    ASSERT_EQ(count(GC::EVENT_THERMAL_START), 2);
    landOnGround();  // clears the log
    app->stepFrame();
    EXPECT_EQ(count(GC::EVENT_THERMAL_END), 1);
    EXPECT_FALSE(game->wasInThermal());
}

}  // namespace
}  // namespace nimbrel

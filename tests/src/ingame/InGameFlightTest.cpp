// The flight step: energy at rest, landing and crash landing, the ceiling and the x limits,
// the efficiency reading and the list lookups by angle class and speed band.

#include <gtest/gtest.h>

#include "ingame/InGameFixture.h"
#include "src/objects/GameBackground.h"

namespace nimbrel {
namespace {

using Flight = testing::InGameFixture;
using GC = GameConstants;

// Energy is cut to a whole number after each frame's subtraction, so 100 - 0.5 = 99.5 becomes 99
// and ten frames cost 10 units, not 5.
TEST_F(Flight, Resting_CostsWholeUnitsOfEnergyPerFrame) {
    start();
    takeOff();
    data().energyAtRest = 1;  // × frame factor ≈ 0.5: each frame takes the next whole unit
    const auto before = game->currEnergy();
    app->runFrames(10);
    EXPECT_EQ(game->currEnergy(), before - 10);
}

TEST_F(Flight, LandingAtTheLimitIsNoCrashJustAboveItCosts) {
    struct Row {
        double speed;
        std::string activity, data;
        double speedAfter;
    };
    // The limit itself still counts as a soft landing and stops the raven. One unit more is a
    // crash, which costs energy and leaves the speed as it was.
    const std::vector<Row> rows = {
        {data().maxLandingSpeed, "Land_Rest", "EnergyCost=0", 0},
        {data().maxLandingSpeed + 1, "Land_Moving", "EnergyCost=1", data().maxLandingSpeed + 1},
    };
    for (const Row& r : rows) {
        start();
        openSky();
        takeOff();
        // With friction and wind at zero the ground speed does not change within the frame, so the
        // speed after landing can be compared exactly.
        data().friction = {"0", "0", "0", "0"};
        data().windMultipliers = {"0", "0", "0", "0"};
        runFor(100);  // land records are spaced at least 75 ms apart
        // Half a point above the ground at 640. y grows downwards while a negative speedY means
        // falling, so this one frame carries the raven past 640.
        game->ravenBody().setPosition({180, 639.5});
        game->setSpeedY(-2000);
        game->scoreLayer().setSpeed(r.speed);
        const auto energy = game->currEnergy();
        log->clear();
        app->stepFrame();
        ASSERT_EQ(data().gameState, GC::GROUND) << r.speed;
        ASSERT_FALSE(log->events.empty());
        ASSERT_EQ(log->events.back(), GC::EVENT_LAND);
        EXPECT_EQ(log->records.back()["State"], r.activity);
        EXPECT_EQ(log->records.back()["Data"], r.data);
        EXPECT_EQ(log->records.back()["ContactActorID"], "Ground");
        EXPECT_DOUBLE_EQ(game->scoreLayer().speed(), r.speedAfter);
        EXPECT_DOUBLE_EQ(game->ravenBody().position().y, 640);
        EXPECT_TRUE(game->groundUI().visible());
        EXPECT_TRUE(game->uiButton(4).touchable() && game->uiButton(5).touchable());
        // The crash takes damageMultiplier × 1 on top of the frame's rest.
        const double crash = r.speed > data().maxLandingSpeed ? data().damageMultiplier : 0;
        // The order of the cuts matters: rest is taken and cut first, then the crash. With energy
        // 100, rest 0.5 and crash 1.5 this gives 99 and then 97, whereas a single cut at the end
        // would give 98.
        EXPECT_EQ(
            game->currEnergy(),
            engine::toInt32(engine::toInt32(energy - data().energyAtRest * game->frameFactor()) - crash));
    }
}

// Landing needs a y beyond 640. A raven that hovers exactly on the line stays in flight, although
// a landed raven is also placed at 640.
TEST_F(Flight, AtYExactly640TheRavenHasNotLanded) {
    start();
    openSky();
    takeOff();
    game->ravenBody().setPosition({180, 640});
    game->setSpeedY(data().gravity * game->frameFactor());  // cancels this frame's gravity
    app->stepFrame();
    EXPECT_EQ(data().gameState, GC::FLYING);
}

TEST_F(Flight, TheCeilingIs150AndTheRavenStaysBetweenX40And200) {
    start();
    takeOff();
    // y 120 lies above the ceiling, so the step has to push the raven back down to 150 even while
    // it is rising.
    game->ravenBody().setPosition({100, 120});
    game->setSpeedY(500);
    app->stepFrame();
    EXPECT_DOUBLE_EQ(game->ravenBody().position().y, 150);

    // Left of 40 the step puts the raven back on the limit and also clears its speed, here 3000.
    game->ravenBody().setPosition({30, 300});
    game->scoreLayer().setSpeed(3000);
    app->stepFrame();
    EXPECT_DOUBLE_EQ(game->ravenBody().position().x, 40);
    EXPECT_DOUBLE_EQ(game->scoreLayer().speed(), 0);
    EXPECT_FALSE(game->isNegativeSpeed());

    // At this speed the missing 0.1 point is passed within one frame, so the position has to be
    // held at 200.
    game->ravenBody().setPosition({199.9, 300});
    game->scoreLayer().setSpeed(8000);
    app->stepFrame();
    EXPECT_DOUBLE_EQ(game->ravenBody().position().x, 200);
    // At 200 the world scrolls instead of the raven.
    const double distance = game->scoreLayer().pixelDistance();
    app->stepFrame();
    EXPECT_DOUBLE_EQ(game->ravenBody().position().x, 200);
    EXPECT_GT(game->bg().speed(), 0);
    EXPECT_GT(game->scoreLayer().pixelDistance(), distance);
}

TEST_F(Flight, EfficiencyReadingByPitchWindAndThermal) {
    start();
    takeOff();
    runFor(600);  // not flapping any more
    struct Row {
        std::int32_t angle;
        double wind;
        bool thermal;
        std::int32_t reading;
    };
    // At pitch -30 either a wind of 2 or a thermal lifts the reading from 560 to 616. At pitch 30
    // neither counts: it stays 588 even with both. At level a wind of -2 gives the low 560.
    const std::vector<Row> rows = {
        {-45, 0, false, 588}, {-30, 0, false, 560}, {-30, 2, false, 616}, {-30, 0, true, 616},
        {0, 2, false, 616},   {0, -2, false, 560},  {30, 0, false, 588},  {30, 5, true, 588},
    };
    for (const Row& r : rows) {
        game->ravenGraphic().setAngle(r.angle);
        game->setWind(r.wind);
        game->setInThermal(r.thermal);
        game->calculateEfficiency();
        EXPECT_EQ(game->scoreLayer().efficiency(), r.reading) << r.angle << " " << r.wind << " " << r.thermal;
    }
    // Level without wind and without flapping leaves the reading unchanged.
    game->setWind(0);
    game->setInThermal(false);
    game->ravenGraphic().setAngle(0);
    // 600 is none of the readings in the table, so a reading computed by mistake would show up as
    // a change.
    game->scoreLayer().setEfficiency(600);
    const auto before = game->scoreLayer().efficiency();
    game->calculateEfficiency();
    EXPECT_EQ(game->scoreLayer().efficiency(), before);
}

TEST(FlightLookups, AngleClassSpeedBandAndTheBandKeptInsideItsClass) {
    EXPECT_EQ(InGame::angleClass(-45), 0);
    EXPECT_EQ(InGame::angleClass(-30), 1);
    EXPECT_EQ(InGame::angleClass(0), 2);
    EXPECT_EQ(InGame::angleClass(30), 3);
    const std::vector<std::string> limits = {"1000", "2000", "3000", "4000", "5000", "6000"};
    EXPECT_EQ(InGame::speedBand(0, limits), 0);
    // A limit belongs to the band above it: 1000 is already band 1. Six limits therefore make
    // seven bands, 0 to 6.
    EXPECT_EQ(InGame::speedBand(1000, limits), 1);
    EXPECT_EQ(InGame::speedBand(5999, limits), 5);
    EXPECT_EQ(InGame::speedBand(6000, limits), 6);
    // Each entry equals its own index, so the result shows which place was read.
    std::vector<std::string> list;
    for (int i = 0; i < 24; ++i)
        list.push_back(std::to_string(i));
    // Each angle class owns six entries in a row, so band 2 of class 1 is at 1 × 6 + 2 = 8. Band 6
    // has no entry of its own and is read as band 5, which gives 5 in class 0 and 3 × 6 + 5 = 23
    // in class 3.
    EXPECT_EQ(InGame::multiplierAt(list, 2, 1), 8);
    EXPECT_EQ(InGame::multiplierAt(list, 6, 0), 5);   // not the next class's first entry
    EXPECT_EQ(InGame::multiplierAt(list, 6, 3), 23);  // not past the end
    EXPECT_TRUE(std::isnan(InGame::entry(list, 24)));
}

}  // namespace
}  // namespace nimbrel

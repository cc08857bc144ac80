// The ground step and the surfaces it stands on: walking off a billboard or branch drops the
// raven no earlier than one second after it landed, tree trunks block walking toward them, and
// the speed on the ground (walking, the slide after a crash landing, friction).

#include <gtest/gtest.h>

#include "collide/CollideFixture.h"
#include "src/layers/UILayer.h"
#include "src/objects/GameBackground.h"

namespace nimbrel {
namespace {

using Ground = testing::CollideFixture;
using GC = GameConstants;

TEST_F(Ground, WalkingOffABillboardDropsOneSecondAfterTheLandingAtTheEarliest) {
    fly();
    data().frictionOnGround = 0;
    data().hopDistance = 20000;
    // The legs overlap the strip's right end by a few points.
    auto strip = landOnBillboard(150, -10.5);
    const double landed = game->lastLandTime();
    ASSERT_EQ(landed, ms());
    // Walk right, fast, off the end of the strip.
    touch(engine::TouchPhase::Began, 950, 700);
    ASSERT_TRUE(game->isWalking());
    game->scoreLayer().setSpeed(4000);
    bool leftTheStrip = false;
    while (ms() - landed <= 1000) {
        ASSERT_EQ(data().gameState, GC::GROUND) << ms() - landed;
        ASSERT_DOUBLE_EQ(game->ravenBody().position().y, 326);
        ASSERT_EQ(game->groundHeight(), 326);
        app->stepFrame();
        const auto touching = game->space().overlapping(game->legsBody());
        leftTheStrip = leftTheStrip || std::find(touching.begin(), touching.end(), strip) == touching.end();
    }
    ASSERT_TRUE(leftTheStrip);
    EXPECT_TRUE(sent(GC::EVENT_WALK_START));
    // The first frame past the second frees the ground height and the raven falls.
    if (data().gameState == GC::GROUND) app->stepFrame();
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_LE(ms() - landed, 1000 + 2 * engine::Application::kFrameMs);
    EXPECT_EQ(game->groundHeight(), GC::GROUND_LEVEL);
    EXPECT_TRUE(sent(GC::EVENT_WALK_END));
    EXPECT_EQ(lastRecord(GC::EVENT_WALK_END)->value("State", ""), "Land_Moving");
    EXPECT_FALSE(game->hasWalkStart());
    EXPECT_FALSE(game->isWalking());
    EXPECT_EQ(game->mouseChoice(), "no choice");
    EXPECT_EQ(game->lastContact(), "");
    EXPECT_FALSE(game->groundUI().visible());
    EXPECT_FALSE(game->uiButton(5).touchable());
    EXPECT_DOUBLE_EQ(game->lastTakeOffTime(), ms());
}

TEST_F(Ground, StandingOnTheStripTheRavenStaysUp) {
    fly();
    landOnBillboard(150, 150);
    runFor(1500);
    EXPECT_EQ(data().gameState, GC::GROUND);
    EXPECT_DOUBLE_EQ(game->ravenBody().position().y, 326);
}

TEST_F(Ground, ATreeTrunkBlocksWalkingTowardItUntilTheRavenIsFree) {
    fly();
    data().frictionOnGround = 0;
    landOnBillboard(150, 150);
    // Walking left into a trunk blocks the left side.
    touch(engine::TouchPhase::Began, 50, 700);
    ASSERT_TRUE(game->isWalking());
    ASSERT_TRUE(game->isNegativeSpeed());
    const auto p = game->ravenBody().position();
    auto trunk = obstacle(4, 1, "obstacle", p.x, p.y);
    const auto energy = game->currEnergy();
    app->stepFrame();
    EXPECT_EQ(game->inTreeTrunk(), 1);
    EXPECT_FALSE(game->isWalking());
    EXPECT_EQ(game->scoreLayer().speed(), 0);
    EXPECT_EQ(game->bg().speed(), 0);
    EXPECT_FALSE(sent(GC::EVENT_CRASH));
    EXPECT_EQ(game->currEnergy(), energy) << "no damage on the ground";
    EXPECT_TRUE(game->uiContainer().touchable()) << "standing on a raised surface";
    touch(engine::TouchPhase::Ended, 50, 700);

    // While blocked, walking toward the trunk is refused; the other way is free.
    touch(engine::TouchPhase::Began, 50, 700);
    EXPECT_FALSE(game->isWalking());
    touch(engine::TouchPhase::Ended, 50, 700);
    EXPECT_EQ(game->inTreeTrunk(), 1);
    touch(engine::TouchPhase::Began, 950, 700);
    EXPECT_TRUE(game->isWalking());
    touch(engine::TouchPhase::Ended, 950, 700);

    game->space().remove(*trunk);
    app->stepFrame();
    EXPECT_EQ(game->inTreeTrunk(), 0);
}

TEST_F(Ground, ATrunkTouchedOnTheGroundLevelDoesNotBlock) {
    fly();
    landOnGround();
    const auto p = game->ravenBody().position();
    obstacle(4, 1, "obstacle", p.x, p.y);
    app->stepFrame();
    EXPECT_EQ(game->inTreeTrunk(), 0);
    EXPECT_FALSE(game->uiContainer().touchable()) << "an obstacle contact on the ground level";
}

TEST_F(Ground, SpeedOnTheGround) {
    struct Row {
        const char* what;
        double speed;
        double lossPerF;  // per unit of frame factor
    };
    fly();
    landOnGround();
    data().frictionOnGround = 40;
    // A crash landing slides: above 3000 it loses a tenth of itself per unit of f, then friction.
    for (const Row& r :
         std::vector<Row>{{"sliding", 5000, 500}, {"at 3000", 3000, 300}, {"slow", 2999, 40}}) {
        SCOPED_TRACE(r.what);
        game->ravenGraphic().startCrash();  // the crash animation keeps the speed
        ASSERT_FALSE(game->ravenGraphic().canWalk());
        game->ravenBody().setPosition({100, 640});
        game->scoreLayer().setSpeed(r.speed);
        app->stepFrame();
        EXPECT_NEAR(game->scoreLayer().speed(), r.speed - r.lossPerF * game->frameFactor(), 1e-9);
    }
}

TEST_F(Ground, WalkingAddsSpeedOnlyBelowHalfAHop) {
    fly();
    landOnGround();
    data().frictionOnGround = 0;
    data().hopDistance = 2000;
    data().groundWalkEnergy = 2;
    touch(engine::TouchPhase::Began, 950, 700);
    ASSERT_TRUE(game->isWalking());
    game->ravenBody().setPosition({60, 640});
    struct Row {
        double speed;
        bool accelerates;
    };
    for (const Row& r : std::vector<Row>{{500, true}, {999, true}, {1000, false}}) {
        game->scoreLayer().setSpeed(r.speed);
        const auto energy = game->currEnergy();
        app->stepFrame();
        const double f = game->frameFactor();
        EXPECT_NEAR(game->scoreLayer().speed(), r.speed + (r.accelerates ? 100 * f : 0), 1e-9) << r.speed;
        EXPECT_EQ(game->currEnergy(), r.accelerates ? engine::toInt32(energy - 2 * f) : energy) << r.speed;
    }
}

TEST_F(Ground, CawsCountDownHalfAUnitPerFrameOnlyWithSoundEffectsOn) {
    fly();
    landOnGround();
    struct Row {
        bool sfx;
        double from, after;
    };
    for (const Row& r : std::vector<Row>{{false, 10, 10}, {true, 10, 9.5}, {true, 0.25, -0.25}}) {
        data().isSFXOn = r.sfx;
        game->setNextRavenVoice(r.from);
        app->stepFrame();
        EXPECT_DOUBLE_EQ(game->nextRavenVoice(), r.after) << r.sfx << " " << r.from;
    }
    // At 0 or below a caw plays and the next one is 200 to 700 frames' worth away.
    app->stepFrame();
    EXPECT_GE(game->nextRavenVoice(), 200);
    EXPECT_LT(game->nextRavenVoice(), 700);
}

}  // namespace
}  // namespace nimbrel

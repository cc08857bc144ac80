// Contacts in flight: landing on a roof, branch or billboard against passing through it, crashes
// into obstacle parts with their damage, bounce, vertical kick and record threshold, the hit
// effect, and the flight buttons while the raven scrapes an obstacle.

#include <gtest/gtest.h>

#include "collide/CollideFixture.h"
#include "src/layers/UILayer.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Hit.h"

namespace nimbrel {
namespace {

using Landing = testing::CollideFixture;
using Crash = testing::CollideFixture;
using GC = GameConstants;

// A negative vertical speed means descending, and both limits are strict: level flight at 0 does
// not land, nor does a speed equal to maxLandingSpeed, while one unit less does. A roof differs
// from a branch or billboard in leaving the walk controls hidden and untouchable.
TEST_F(Landing, DescendingSlowlyLandsRisingOrTooFastPassesThrough) {
    struct Row {
        const char* what;
        int type, variant;
        double speedY, speed;
        bool lands;
        const char* contact;
        bool walkButtons;
    };
    const double limit = 5000;
    const std::vector<Row> rows = {
        {"roof", 3, 1, -100, limit - 1, true, "House1", false},
        {"roof too fast", 3, 1, -100, limit, false, "", false},
        {"roof while rising", 3, 1, 50, 0, false, "", false},
        {"roof while level", 3, 1, 0, 0, false, "", false},
        {"branch", 4, 2, -100, 0, true, "Tree2", true},
        {"billboard", 0, 1, -100, 0, true, "Billboard", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fly();
        data().maxLandingSpeed = limit;
        // The surface lies under the legs, well clear of the raven's body.
        placeRaven(150, 300);
        auto surface = obstacle(r.type, r.variant, "landing", 0, 0, 7);
        putUnderLegs(*surface);
        game->setSpeedY(r.speedY);
        game->scoreLayer().setSpeed(r.speed);
        app->stepFrame();
        if (!r.lands) {
            EXPECT_EQ(data().gameState, GC::FLYING);
            EXPECT_FALSE(sent(GC::EVENT_LAND));
            // Passing through must leave the ground height alone, or the raven would later stand
            // on a surface it never landed on.
            EXPECT_EQ(game->groundHeight(), GC::GROUND_LEVEL);
            continue;
        }
        EXPECT_EQ(data().gameState, GC::GROUND);
        // The ground height becomes the raven's own y at the contact, not the y of the surface.
        EXPECT_EQ(game->groundHeight(), 300);
        EXPECT_EQ(game->speedY(), 0);
        EXPECT_EQ(game->lastContact(), r.contact);
        EXPECT_EQ(game->lastContactID(), 7);
        EXPECT_DOUBLE_EQ(game->lastLandTime(), ms());
        const auto* land = lastRecord(GC::EVENT_LAND);
        ASSERT_NE(land, nullptr);
        EXPECT_EQ((*land)["State"], "Land_Rest");
        EXPECT_EQ((*land)["ContactActorID"], r.contact);
        EXPECT_EQ((*land)["ContactInstanceID"], 7);
        EXPECT_EQ((*land)["Data"], "EnergyCost=0");
        // The record is written with the speed already at 0, even for the roof row that came in at
        // 4999.
        EXPECT_EQ((*land)["Speed"], 0);
        EXPECT_EQ(game->groundUI().visible(), r.walkButtons);
        EXPECT_EQ(game->uiButton(4).touchable(), r.walkButtons);
        EXPECT_EQ(game->uiButton(5).touchable(), r.walkButtons);
        // It then stands on the surface.
        app->runFrames(3);
        EXPECT_EQ(data().gameState, GC::GROUND);
        EXPECT_DOUBLE_EQ(game->ravenBody().position().y, 300);
    }
}

TEST_F(Landing, SurfacesCountOnlyWithAScoreAndFrom452MsAfterATakeOff) {
    struct Row {
        const char* what;
        double score, sinceTakeOff;
        bool lands;
    };
    const std::vector<Row> rows = {
        {"score 0", 0, 600, false},
        {"450 ms after take-off", 100, 450, false},
        {"470 ms after take-off", 100, 470, true},
    };
    // The score 0 row waits 600 ms, well past the limit, so only the missing score can refuse it.
    // The two other rows differ only in time and bracket the 452 ms.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        start();
        openSky();
        // Without gravity the raven is not pulled down during the wait.
        data().gravity = 0;
        takeOff();
        // The contact frame is the last one that does not pass sinceTakeOff.
        while (ms() + engine::Application::kFrameMs - game->lastTakeOffTime() <= r.sinceTakeOff)
            app->stepFrame();
        // Set after the wait, because the flight frames before it could have changed the score,
        // and the first row needs exactly 0.
        game->scoreLayer().setScoreDistance(r.score);
        game->scoreLayer().setSpeed(0);
        placeRaven(150, 300);
        obstacle(0, 1, "landing", 135, 336);
        game->setSpeedY(-100);
        log->clear();
        app->stepFrame();
        EXPECT_EQ(data().gameState == GC::GROUND, r.lands);
        EXPECT_EQ(sent(GC::EVENT_LAND), r.lands);
    }
}

// The order matters to readers of the log: the glide has to be closed before the landing is
// recorded.
TEST_F(Landing, AGlideRunningAtTheLandingEndsFirst) {
    fly();
    // Hold a flight input past the glide threshold.
    touch(engine::TouchPhase::Began, 950, 300);
    runFor(data().glideThreshold + 100);
    ASSERT_TRUE(game->hasGlideStart());
    // The raven is moved and the branch added only once the glide is running, so that both events
    // fall into the same frame.
    placeRaven(150, 300);
    obstacle(4, 2, "landing", 135, 336);
    game->setSpeedY(-100);
    game->scoreLayer().setSpeed(0);
    log->clear();
    app->stepFrame();
    ASSERT_EQ(data().gameState, GC::GROUND);
    EXPECT_FALSE(game->hasGlideStart());
    EXPECT_EQ(game->isGliding(), 0u);
    ASSERT_GE(log->events.size(), 2u);
    EXPECT_EQ(log->events[0], GC::EVENT_GLIDE_END);
    // The glide's end is logged without contact fields, although the landing in the same frame has
    // a contact.
    EXPECT_EQ(log->records[0].count("ContactActorID"), 0u);
    EXPECT_EQ(log->events[1], GC::EVENT_LAND);
}

// The speed after a crash is half the old one plus 20 here, so 200 gives 120, while 20 would give
// 30 and is raised to 35. The kick turns the vertical movement around, and a vertical speed of 0
// is treated like rising: 0 − (0 + 10) = −10.
TEST_F(Crash, DamageBounceKickAndTheRecordThreshold) {
    struct Row {
        double speed, speedY;
        bool recorded;
        double speedAfter, speedYAfter;
    };
    // Damage 1 × speed of 10000: 200 costs exactly 2 % (no record), 201 rounds up to 3 %.
    const std::vector<Row> rows = {
        {200, -100, false, 120, 115},  // −100 + (1.5 × 100 + 65)
        {201, 40, true, 120.5, -30},   // 40 − (1.5 × 40 + 10)
        {20, 0, false, 35, -10},       // the bounce keeps at least 35
        {4000, -10, true, 2020, 70},   // −10 + (15 + 65)
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.speed);
        fly();
        data().collisionDamage = 1;
        // With a maximum of 10000, 100 units are 1 %, which makes the costs easy to read: 201 is
        // 2.01 % and rounds up to 3.
        data().maxEnergy = 10000;
        data().friction = {"0", "0", "0", "10"};  // only the bounce reads the fourth value
        game->setCurrEnergy(9000);
        placeRaven(150, 400);
        obstacle(1, 1, "obstacle", 150, 400, 4);
        game->scoreLayer().setSpeed(r.speed);
        game->setSpeedY(r.speedY);
        app->stepFrame();
        EXPECT_EQ(game->currEnergy(), engine::toInt32(9000 - r.speed));
        EXPECT_DOUBLE_EQ(game->scoreLayer().speed(), r.speedAfter);
        EXPECT_DOUBLE_EQ(game->speedY(), r.speedYAfter);
        // The backward direction is held in this flag, while the speed itself stays positive.
        EXPECT_TRUE(game->isNegativeSpeed());
        EXPECT_EQ(game->bg().speed(), 0);
        // After the frame the contact is back to an empty name and ID 1, although the bush has ID
        // 4. The obstacle that was hit can be read only from the crash record.
        EXPECT_EQ(game->lastContact(), "");
        EXPECT_EQ(game->lastContactID(), 1);
        EXPECT_EQ(sent(GC::EVENT_CRASH), r.recorded);
        if (r.recorded) {
            const auto& crash = *lastRecord(GC::EVENT_CRASH);
            EXPECT_EQ(crash["ContactActorID"], "Bush1");
            EXPECT_EQ(crash["ContactInstanceID"], 4);
            EXPECT_EQ(crash["State"], "Air_NotEating");
            EXPECT_EQ(crash["Data"],
                      "EnergyCost=" + std::to_string(static_cast<int>(std::ceil(r.speed / 100))));
            // Energy after the damage.
            EXPECT_EQ(crash["Energy"], std::ceil((9000 - r.speed) / 100));
        }
    }
}

// A bush and a trunk meet the raven one frame after take-off, with everything else equal, so the
// type alone decides.
TEST_F(Crash, ObstaclesCountFrom275MsAfterTakeOffButTrunksAtOnce) {
    struct Row {
        int type;
        bool crashes;
    };
    for (const Row& r : std::vector<Row>{{1, false}, {4, true}}) {
        SCOPED_TRACE(r.type);
        start();
        openSky();
        data().gravity = 0;
        takeOff();
        game->scoreLayer().setScoreDistance(100);
        placeRaven(150, 400);
        obstacle(r.type, 1, "obstacle", 150, 400);
        const auto energy = game->currEnergy();
        game->scoreLayer().setSpeed(1000);
        app->stepFrame();
        // Proves that the contact frame really fell inside the 275 ms in which the bush is
        // ignored.
        ASSERT_LT(ms() - game->lastTakeOffTime(), 275);
        EXPECT_EQ(game->isNegativeSpeed(), r.crashes);
        // The margin of 100 keeps any small flight cost of the frame from being taken for crash
        // damage.
        EXPECT_EQ(game->currEnergy() < energy - 100, r.crashes);
    }
}

TEST_F(Crash, ContinuousContactHalvesTheSpeedEachTickAndBlocksTheFlightButtons) {
    fly();
    data().collisionDamage = 0.5;
    // A fourth value of 0 removes the extra speed of the bounce, leaving exactly half.
    data().friction = {"0", "0", "0", "0"};
    game->setCurrEnergy(data().maxEnergy);
    auto bush = obstacle(1, 1, "obstacle", 150, 400);
    game->scoreLayer().setSpeed(3200);
    std::int32_t energy = game->currEnergy();
    // Each value is the speed the tick starts with, left over from the tick before; it is not set
    // again. The damage follows the speed before halving: 1600, 800, 400, then 200.
    for (double speed : {3200.0, 1600.0, 800.0, 400.0}) {
        // The bounce moves the raven, so it is put back on the bush to keep the contact unbroken.
        placeRaven(150, 400);
        app->stepFrame();
        EXPECT_EQ(game->currEnergy(), engine::toInt32(energy - 0.5 * speed));
        energy = game->currEnergy();
        EXPECT_DOUBLE_EQ(game->scoreLayer().speed(), speed / 2);
        EXPECT_FALSE(game->uiContainer().touchable());
        // All four flight buttons show frame 1 while blocked and return to frame 0 in the first
        // frame without contact.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(game->uiButton(i).currentFrame(), 1);
    }
    game->space().remove(*bush);
    app->stepFrame();
    EXPECT_TRUE(game->uiContainer().touchable());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(game->uiButton(i).currentFrame(), 0);
}

TEST_F(Crash, TheHitEffectRenewsOnFirstContactFadesWhileItLastsAndFasterAfter) {
    fly();
    // Without damage the contact can last for over 50 ticks without draining the raven's energy.
    data().collisionDamage = 0;
    auto bush = obstacle(1, 1, "obstacle", 150, 400);
    Hit& hit = *game->hit();
    ASSERT_FALSE(hit.visible());
    ASSERT_EQ(hit.alpha(), 0);
    // The first crash tick renews the effect at full opacity, over the raven.
    placeRaven(150, 400);
    app->stepFrame();
    EXPECT_TRUE(hit.visible());
    EXPECT_DOUBLE_EQ(hit.alpha(), 1);
    EXPECT_DOUBLE_EQ(hit.x(), 150);
    EXPECT_DOUBLE_EQ(hit.y(), 400);
    // 0.02 per tick of contact; after about 50 ticks it renews itself.
    double previous = hit.alpha();
    int renewedAt = 0;
    // Tick 1 was the first contact. The loop ends at the renewal, or at tick 60 with renewedAt
    // still 0, which then fails the range check.
    for (int tick = 2; tick <= 60 && renewedAt == 0; ++tick) {
        placeRaven(150, 400);
        app->stepFrame();
        if (hit.alpha() == 1) {
            renewedAt = tick;
        } else {
            EXPECT_NEAR(previous - hit.alpha(), 0.02, 1e-9) << tick;
            previous = hit.alpha();
        }
    }
    // At tick n the opacity is 1 − 0.02 × (n − 1), which reaches 0 at tick 51. Repeated
    // subtraction may leave a tiny rest above 0, so the renewal may come one tick later.
    EXPECT_GE(renewedAt, 51);
    EXPECT_LE(renewedAt, 52);
    // Without contact it loses 0.04 per tick down to 0 and stays there.
    game->space().remove(*bush);
    // The loop above stopped on the renewal, so the fade starts from 1.
    for (double expected : {0.96, 0.92, 0.88}) {
        app->stepFrame();
        EXPECT_NEAR(hit.alpha(), expected, 1e-9);
    }
    // From 0.88 the fade needs 22 more ticks; the other 8 check that the opacity does not go below
    // 0.
    app->runFrames(30);
    EXPECT_EQ(hit.alpha(), 0);
}

}  // namespace
}  // namespace nimbrel

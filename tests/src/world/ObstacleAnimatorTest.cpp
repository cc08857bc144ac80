// The obstacle animator: hold-back in whole pixels, arrival and departure with their records,
// pacing and hovering food, thermals ahead of their houses, and the world off and on the clock
// when a game pauses.

#include <gtest/gtest.h>

#include <cmath>

#include "src/objects/Food.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Soaring.h"
#include "src/screens/InGame.h"
#include "world/WorldFixture.h"

namespace nimbrel {
namespace {

using Animator = testing::WorldFixture;
using GC = GameConstants;

// A held-back object stays at the spawn point, x 1668, until its distance is used up. Only the
// tick after that moves the body, so the hold-back and the scroll never share a tick.
TEST_F(Animator, HoldBackIsCountedInWholePixels) {
    begin();
    game->spawnFood(0, 10);
    const auto food = newest<Food>();
    // 1.5 × 0.5 = 0.75 pixels a tick: each tick drops a whole pixel, so ten ticks use up ten.
    for (int i = 1; i <= 10; ++i) {
        tick(1.5);
        EXPECT_EQ(food.graphic->distance(), 10 - i);
        EXPECT_EQ(food.body->position().x, 1668) << "tick " << i;
    }
    // The ten ticks above brought the distance to 0, so this eleventh one is the first to scroll:
    // 0.75 rounds up to 1, and 1668 becomes 1667.
    tick(1.5);
    EXPECT_EQ(food.body->position().x, 1667);  // scrolls by the step rounded up
    EXPECT_EQ(food.graphic->x(), PhysicsData::graphicsPosition(*food.body).x);

    // With the ground still a held-back object keeps its distance.
    game->spawnFood(0, 10);
    // A speed of 0 gives a step of 0, and rounding up leaves it at 0, so the distance of 10
    // outlasts any number of such ticks.
    for (int i = 0; i < 20; ++i)
        tick(0);
    EXPECT_EQ(newest<Food>().graphic->distance(), 10);
}

TEST_F(Animator, ArrivesWhenHalfItsWidthIsOnScreenAndDepartsOneWidthPastTheLeft) {
    begin();
    game->spawnFood(1, 0);
    const auto food = newest<Food>();
    const double w = food.graphic->width();
    // The left edge starts at 1025, two pixels short of arriving. Each tick judges the position it
    // finds before scrolling by one pixel, so the three ticks see 1025, 1024 and 1023, and only a
    // value below 1024 counts.
    food.body->setPosition({1024 + w / 2 + 1, 655});
    tick(1.5);  // x − w/2 was 1025
    tick(1.5);  // 1024: not yet
    EXPECT_TRUE(log->lines.empty());
    EXPECT_FALSE(food.graphic->hasEntered());
    tick(1.5);  // 1023
    EXPECT_TRUE(food.graphic->hasEntered());
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_EQ(log->lines[0], "29 ActorID=Carrion2|InstanceID=1");

    // The first tick brings the body from −w + 1 to −w and keeps it; the second takes it away.
    food.body->setPosition({-w + 1, 655});
    tick(1.5);  // at −w: still here
    EXPECT_TRUE(game->space().contains(*food.body));
    EXPECT_EQ(food.graphic->parent(), &game->objectContainer());
    tick(1.5);
    // Departure has to undo everything: the body in the space, the graphic and its children, and
    // the sparkle on the clock, which would otherwise run on for an object that is gone.
    EXPECT_FALSE(game->space().contains(*food.body));
    EXPECT_EQ(food.graphic->parent(), nullptr);
    EXPECT_EQ(food.graphic->numChildren(), 0);
    ASSERT_EQ(log->lines.size(), 2u);
    EXPECT_EQ(log->lines[1], "30 ActorID=Carrion2|InstanceID=1");
    EXPECT_FALSE(app->animationClock().contains(food.graphic->sparkle()));
}

TEST_F(Animator, ObstacleRecordsNameTheVariantAndThePosterAndSkipLandingParts) {
    // Without mates and thermals the log holds nothing but the obstacles' own lines.
    data().mateSpawn = data().mateEndSpawn = 0;
    data().soaringRate = 0;
    begin();
    game->spawnObstacle(0, 0);
    game->spawnObstacle(3, 0);
    const auto house = newest<Obstacles>();
    // Both obstacles well on screen, their landing parts too.
    for (const auto& a : actors<Obstacles>())
        if (!a.graphic->isStatic()) a.body->setPosition({600, a.body->position().y});
    // Four parts arrive in this one tick, two for each obstacle, yet only two lines are written.
    tick(1);
    ASSERT_EQ(log->lines.size(), 2u);
    EXPECT_EQ(log->lines[0], "29 ActorID=Billboard1|InstanceID=1|Billboard=" + data().billboardImages.at(0));
    EXPECT_EQ(log->lines[1], "29 ActorID=House" + std::to_string(house.graphic->type2()) + "|InstanceID=1");
    // A landing part is marked as entered like the others and merely stays out of the log. The
    // start tree, which was not moved, is checked here too.
    for (const auto& a : actors<Obstacles>())
        EXPECT_TRUE(a.graphic->hasEntered()) << a.graphic->part();
}

TEST_F(Animator, LivingFoodPacesAndAButterflyHoversAlsoOnAStillGround) {
    begin();
    game->spawnFood(3, 0);  // a mouse
    const auto mouse = newest<Food>();
    game->spawnFood(6, 0);  // a butterfly
    const auto butterfly = newest<Food>();
    // With a speed of 0 every expected step would be 0 and the loop would prove nothing.
    ASSERT_NE(mouse.graphic->movementSpeed(), 0);
    for (int i = 0; i < 200; ++i) {
        const double x = mouse.body->position().x;
        // Taken before the tick, because the pace depends on the clock and only the frame at the
        // end of the round moves that on.
        const double t = ms();
        tick(0);
        // Rounding up favours the right. At a speed of 2, a cosine of 0.6 gives 1.2 and so 2
        // pixels, −0.6 gives −1.2 and so −1, and −0.4 gives −0.8 and so a standstill.
        const auto dx = engine::toInt32(std::ceil(std::cos(t * 0.002) * mouse.graphic->movementSpeed()));
        ASSERT_EQ(mouse.body->position().x, x + dx) << "at " << t;
        EXPECT_EQ(mouse.graphic->movementDirection(), dx > 0 ? 1 : dx < 0 ? -1 : 0);
        EXPECT_EQ(mouse.graphic->art()->scaleX(), dx < 0 ? -1 : 1);
        // The height is set outright from the clock and not added up, so it stays between 200 and
        // 400 whatever height the butterfly was spawned at.
        EXPECT_DOUBLE_EQ(butterfly.body->position().y, 300 + std::cos(t * 0.002) * 100);
        app->stepFrame();  // the clock moves on; the held loop moves nothing
    }
    EXPECT_TRUE(mouse.graphic->sparkle()->isEmitting());  // restarted on every tick
}

TEST_F(Animator, AThermalScrollsIn260PixelsAheadOfItsHouseAndLeavesEarlier) {
    data().soaringRate = 100;
    begin();
    game->spawnObstacle(3, 500);
    const auto house = newest<Obstacles>();
    const auto thermal = newest<Soaring>();
    ASSERT_TRUE(thermal.graphic);
    ASSERT_EQ(thermal.graphic->distance(), 240);
    int ticks = 0;
    // The thermal is held for 240 ticks and the house for 500. When the house first moves, on tick
    // 501, the thermal has gone 261 pixels to 1407 and the house stands at 1667, 260 behind. The
    // limit on ticks keeps a house that never moves from hanging the test.
    while (house.body->position().x == 1668 && ticks < 1000) {
        tick(1);  // one pixel a tick, both held back and scrolling
        ++ticks;
    }
    tick(1);
    EXPECT_EQ(house.body->position().x - thermal.body->position().x, 260);
    while (game->space().contains(*thermal.body) && ticks < 5000) {
        tick(1);
        ++ticks;
    }
    EXPECT_FALSE(game->space().contains(*thermal.body));
    EXPECT_TRUE(game->space().contains(*house.body));
    EXPECT_EQ(log->lines.back(), "30 ActorID=Thermal|InstanceID=1");
}

TEST_F(Animator, APausedGameFreezesFoodMatesAndThermalsAndResumingRestartsThem) {
    data().mateSpawn = data().mateEndSpawn = 100;
    data().soaringRate = 100;
    begin();
    data().gameState = GC::FLYING;
    game->spawnObstacle(0, 0);
    game->spawnObstacle(3, 0);
    game->spawnFood(5, 0);
    const auto mate = newest<Mate>();
    const auto thermal = newest<Soaring>();
    const auto frog = newest<Food>();
    // Spawned food does not sparkle by itself outside the tutorial, so the sparkle is started here
    // to give the pause something to stop.
    frog.graphic->startParticle();
    auto& clock = app->animationClock();
    const auto onClock = [&] {
        return std::vector<bool>{
            clock.contains(mate.graphic->mateArt()), clock.contains(mate.graphic->mateFlyArt()),
            clock.contains(thermal.graphic->clip()), clock.contains(frog.graphic->clip()),
            clock.contains(frog.graphic->sparkle())};
    };
    EXPECT_EQ(onClock(), std::vector<bool>(5, true));
    // Saved before the state is overwritten; the other way round it would hold PAUSE.
    data().previousGameState = data().gameState;
    data().gameState = GC::PAUSE;
    // Writing the state stops nothing by itself; the next frame notices it and takes the clips off
    // the clock.
    app->stepFrame();
    EXPECT_EQ(onClock(), std::vector<bool>(5, false));
    EXPECT_FALSE(frog.graphic->sparkle()->isEmitting());
    const int hop = mate.graphic->mateArt()->currentFrame();
    app->runFrames(30);
    EXPECT_EQ(mate.graphic->mateArt()->currentFrame(), hop);
    game->gameResume();
    EXPECT_EQ(onClock(), std::vector<bool>(5, true));
    EXPECT_TRUE(frog.graphic->sparkle()->isEmitting());
}

}  // namespace
}  // namespace nimbrel

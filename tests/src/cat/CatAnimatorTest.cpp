// The cat animator on a headless game: hold-back, stalking, pouncing, attacking, the 500 ms
// rule, records and departure. Cats are made as the spawner makes them and placed where each
// case needs them; the game stays idle so that the animator alone moves them (one step after
// every frame), except where the flight step itself runs it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cat/CatFixture.h"
#include "src/objects/Obstacles.h"

namespace nimbrel {
namespace {

using GC = GameConstants;

using CatAnimator = testing::CatFixture;

TEST_F(CatAnimator, ARavenStandingInRangeIsPouncedOnceThenAttackedEveryTickWhileTouching) {
    setGround(0);
    placeRaven(180, 640);
    auto c = placeCat(420);
    const std::int32_t full = game->currEnergy();

    tick();
    EXPECT_EQ(c.cat->mode(), "pounce");
    EXPECT_EQ(game->currEnergy(), full - 800);
    EXPECT_EQ(linesOf(GC::EVENT_POUNCE), (std::vector<std::string>{"22 EnergyCost=8"}));
    EXPECT_EQ(c.x(), 420 - moveBy(0 + 2 + 25));  // it lunges left

    // It lunges on until it touches the raven and its pounce has finished, then attacks.
    int ticks = 0;
    while (!c.cat->isAttacking() && ++ticks < 300)
        tick();
    ASSERT_TRUE(c.cat->isAttacking());
    EXPECT_TRUE(c.cat->canAttack());
    EXPECT_TRUE(c.cat->hasPounced());
    EXPECT_EQ(c.cat->mode(), "attack");
    EXPECT_EQ(linesOf(GC::EVENT_POUNCE).size(), 1u);
    EXPECT_EQ(linesOf(GC::EVENT_ATTACK_START), (std::vector<std::string>{"23 ActorID=Cat|InstanceID=1"}));
    EXPECT_EQ(game->currEnergy(), full - 800 - 8);
    EXPECT_DOUBLE_EQ(c.cat->damageDone(), 8);

    // Holding its place on the still ground, it bites catAttackDmg on every tick.
    const double x = c.x();
    for (int i = 2; i <= 40; ++i) {
        tick();
        ASSERT_EQ(game->currEnergy(), full - 800 - 8 * i) << i;
    }
    EXPECT_EQ(c.x(), x);
    EXPECT_DOUBLE_EQ(c.cat->damageDone(), 320);
    EXPECT_EQ(linesOf(GC::EVENT_ATTACK_START).size(), 1u);
    EXPECT_EQ(linesOf(GC::EVENT_POUNCE).size(), 1u);
    EXPECT_TRUE(linesOf(GC::EVENT_ATTACK_END).empty());
}

TEST_F(CatAnimator, OnTheGroundTheGameRunsThePounceTheAttackAndItsEndAtGameOver) {
    takeOff();
    openSky();
    landOnGround();  // standing at (180, 640)
    auto c = placeCat(420);
    game->setCurrEnergy(1000);
    for (int i = 0; i < 600 && data().gameState != GC::OVER; ++i)
        app->stepFrame();  // the ground step itself moves the cat
    ASSERT_EQ(data().gameState, GC::OVER);
    EXPECT_FALSE(c.cat->isAttacking());
    ASSERT_GT(c.cat->damageDone(), 0);
    const auto cost = static_cast<long>(std::ceil(c.cat->damageDone() / data().maxEnergy * 100));
    std::vector<std::string> cats;
    for (const auto& line : log->lines)
        if (line.rfind("22 ", 0) == 0 || line.rfind("23 ", 0) == 0 || line.rfind("24 ", 0) == 0)
            cats.push_back(line);
    EXPECT_EQ(cats, (std::vector<std::string>{
                        "22 EnergyCost=8",
                        "23 ActorID=Cat|InstanceID=1",
                        "24 ActorID=Cat|EnergyCost=" + std::to_string(cost) + "|InstanceID=1",
                    }));
    app->stepFrame();
    EXPECT_EQ(log->events.back(), GC::EVENT_LEVEL_END);
}

TEST_F(CatAnimator, ARavenHighInRangeIsNotPouncedTheCatWalksOrStands) {
    struct Row {
        double ravenX, ravenY, ground, catX;
        const char* mode;
        double move;  // the value a of its move
    };
    const std::vector<Row> rows = {
        {180, 400, 0, 400, "stand", 0},     // in range, ground still
        {180, 580, 3, 400, "walk", 3 + 2},  // in range, ground moving (580 is not low)
        {180, 400, 0, 600, "walk", 2},      // out of range: toward the raven at its own speed
        {200, 400, 0, 100, "stand", 0},     // the raven to the right, in range
        {200, 400, 3, 100, "walk", 3 - 2},
        {400, 400, 0, 100, "walk", -2},  // to the right, out of range: it walks right
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.ravenX) + " " + std::to_string(r.ground) + " " +
                     std::to_string(r.catX));
        start();
        setGround(r.ground);
        placeRaven(r.ravenX, r.ravenY);
        auto c = placeCat(r.catX);
        const std::int32_t full = game->currEnergy();
        for (int i = 0; i < 5; ++i) {
            const double x = c.x();
            tick();
            ASSERT_EQ(c.cat->mode(), r.mode) << i;
            ASSERT_EQ(c.x(), x - moveBy(r.move)) << i;
        }
        EXPECT_EQ(c.cat->movementDirection(), r.ravenX < r.catX ? -1 : 1);
        EXPECT_EQ(game->currEnergy(), full);
        EXPECT_TRUE(linesOf(GC::EVENT_POUNCE).empty());
    }
}

TEST_F(CatAnimator, APounceCarriesTheCatOnUntilItEndsEvenOutOfRange) {
    struct Row {
        double side;  // where the raven stays: −1 left of the cat, 1 right
        double lunge, walk;
    };
    for (const Row& r : std::vector<Row>{{-1, 3 + 2 + 25, 3 + 2}, {1, 3 - 2 - 25, 3 - 2}}) {
        SCOPED_TRACE(r.side);
        start();
        setGround(3);
        auto c = placeCat(600);
        placeRaven(600 + r.side * 200, 640);  // low, in range
        double x = c.x();
        tick();
        ASSERT_EQ(c.cat->mode(), "pounce");
        EXPECT_EQ(c.x(), x - moveBy(r.lunge));
        for (int i = 0; i < 300 && !c.cat->hasPounced(); ++i) {
            placeRaven(c.x() + r.side * 300, 640);  // out of range
            x = c.x();
            tick();
            if (c.cat->hasPounced()) break;  // seen finished on this tick: it walked
            ASSERT_EQ(c.x(), x - moveBy(r.lunge)) << i;
            ASSERT_EQ(c.cat->mode(), "pounce");
        }
        ASSERT_TRUE(c.cat->hasPounced());
        EXPECT_EQ(c.cat->mode(), "walk");
        EXPECT_EQ(c.x(), x - moveBy(r.walk));
        EXPECT_EQ(linesOf(GC::EVENT_POUNCE).size(), 1u);
    }
}

TEST_F(CatAnimator, TakingOffEndsTheAttackOnceWithItsCostRoundedUp) {
    setGround(0);
    placeRaven(180, 640);
    auto c = placeCat(250);  // touching
    tick();
    ASSERT_TRUE(c.cat->isAttacking());
    for (int i = 1; i < 13; ++i)
        tick();
    ASSERT_DOUBLE_EQ(c.cat->damageDone(), 13 * 8);  // 1.04 % of the bar
    const std::int32_t energy = game->currEnergy();

    placeRaven(180, 400);  // up and away, still in range
    tick();
    EXPECT_FALSE(c.cat->isAttacking());
    EXPECT_FALSE(c.cat->canAttack());
    tick();
    EXPECT_EQ(linesOf(GC::EVENT_ATTACK_END),
              (std::vector<std::string>{"24 ActorID=Cat|EnergyCost=2|InstanceID=1"}));
    EXPECT_EQ(game->currEnergy(), energy);
    EXPECT_NE(c.cat->mode(), "attack");
}

TEST_F(CatAnimator, ExhaustedEnergyEndsEveryRunningAttackLastCatFirst) {
    takeOff();
    ASSERT_EQ(data().gameState, GC::FLYING);
    game->scoreLayer().setSpeed(0);
    game->setSpeedY(0);
    placeRaven(180, 620);
    auto first = placeCat(235);
    auto idle = placeCat(1668, 300);  // still held back: takes no part
    auto second = placeCat(235);
    for (auto* c : {&first, &second}) {
        c->cat->setIsAttacking(true);
        c->cat->setMode("attack");
    }
    second.cat->setDamageDone(96);
    game->setCurrEnergy(16);
    log->clear();

    app->stepFrame();  // the flight step bites twice, then the energy is gone
    EXPECT_EQ(data().gameState, GC::OVER);
    EXPECT_EQ(linesOf(GC::EVENT_ATTACK_END), (std::vector<std::string>{
                                                 "24 ActorID=Cat|EnergyCost=2|InstanceID=3",
                                                 "24 ActorID=Cat|EnergyCost=1|InstanceID=1",
                                             }));
    EXPECT_FALSE(first.cat->isAttacking());
    EXPECT_FALSE(second.cat->isAttacking());
    EXPECT_FALSE(idle.cat->isAttacking());
}

TEST_F(CatAnimator, ASecondPounceNeedsTheCatToLeaveThePounceInBetween) {
    setGround(0);
    placeRaven(180, 640);
    auto c = placeCat(425);
    const std::int32_t full = game->currEnergy();
    auto* clip = c.cat->pounceClip();

    for (int i = 0; i < 7; ++i)
        tick();
    EXPECT_EQ(linesOf(GC::EVENT_POUNCE).size(), 1u);  // staying low is one pounce
    const int frame = clip->currentFrame();
    ASSERT_GT(frame, 0);
    ASSERT_FALSE(c.cat->hasPounced());

    placeRaven(180, 500);  // up for a tick: the cat stands
    tick();
    EXPECT_EQ(c.cat->mode(), "stand");
    placeRaven(180, 640);
    tick();
    EXPECT_EQ(c.cat->mode(), "pounce");
    EXPECT_EQ(linesOf(GC::EVENT_POUNCE).size(), 2u);
    EXPECT_EQ(game->currEnergy(), full - 1600);
    EXPECT_GE(clip->currentFrame(), frame);  // still running: not restarted

    // Once the pounce has finished, leaving and coming back restarts it.
    placeRaven(180, 500);
    while (!c.cat->hasPounced())
        tick();
    placeRaven(180, 640);
    tick();
    EXPECT_EQ(linesOf(GC::EVENT_POUNCE).size(), 3u);
    EXPECT_EQ(clip->currentFrame(), 0);
    EXPECT_FALSE(c.cat->hasPounced());
    EXPECT_FALSE(c.cat->canAttack());
}

TEST_F(CatAnimator, TurningAndAttackingWaitFiveHundredMillisecondsAndThePounce) {
    setGround(0);
    placeRaven(400, 400);  // right of the cat, out of range
    auto c = placeCat(100);
    tick();
    ASSERT_EQ(c.cat->movementDirection(), 1);
    const double turned = c.cat->lastCatModeChange();
    EXPECT_EQ(turned, ms());

    // The raven goes left: the cat turns on the first tick more than 500 ms after its turn.
    placeRaven(-300, 400);
    for (tick(); ms() - turned <= 500; tick())
        ASSERT_EQ(c.cat->movementDirection(), 1) << ms() - turned;
    EXPECT_EQ(c.cat->movementDirection(), -1);
    const double turnedBack = c.cat->lastCatModeChange();
    EXPECT_EQ(turnedBack, ms());

    // Touching at once: the attack starts only after 500 ms more.
    placeRaven(c.x() - 60, 640);
    for (tick(); ms() - turnedBack <= 500; tick()) {
        ASSERT_TRUE(c.cat->canAttack());
        ASSERT_FALSE(c.cat->isAttacking()) << ms() - turnedBack;
    }
    EXPECT_TRUE(c.cat->isAttacking());
    EXPECT_EQ(c.cat->lastCatModeChange(), ms());

    // No turn during a pounce, however long ago the last change was.
    start();
    setGround(0);
    placeRaven(180, 640);
    auto p = placeCat(425);
    tick();
    ASSERT_EQ(p.cat->mode(), "pounce");
    p.cat->setLastCatModeChange(0);  // long ago
    for (int i = 0; i < 300; ++i) {
        placeRaven(p.x() + 150, 640);  // to the right, low and in range
        tick();
        if (p.cat->hasPounced()) break;
        ASSERT_EQ(p.cat->movementDirection(), -1) << i;
    }
    ASSERT_TRUE(p.cat->hasPounced());
    EXPECT_EQ(p.cat->movementDirection(), 1);  // on the tick its pounce was seen finished
}

TEST_F(CatAnimator, TheHoldBackIsCountedExactlyWhileTheBushCountsWholePixels) {
    setGround(3);  // 3 × k ≈ 1.5006 pixels a tick
    placeRaven(180, 400);
    // A bush and its cat at the spawn point with the same hold-back; the obstacle animator
    // steps the bush.
    auto bush = std::make_shared<Obstacles>(data(), app->animationClock(), 1, 2, 700);
    auto bushBody = PhysicsData::createBody("bush_02", bush);
    game->obstacleContainer().addChild(bush);
    game->space().add(bushBody);
    bushBody->setPosition({1668, 600});
    auto c = placeCat(1668, 700);

    double exact = 700;
    int ticks = 0, bushStarted = 0;
    while (c.x() == 1668 && ticks < 1000) {
        app->stepFrame();
        game->stepObstacles();
        game->stepCats();
        ++ticks;
        if (exact > 0) {
            exact -= 3 * game->frameFactor();
            ASSERT_DOUBLE_EQ(c.cat->distance(), exact) << ticks;
        }
        if (!bushStarted && bushBody->position().x != 1668) bushStarted = ticks;
    }
    // The bush drops each step's fraction (2 pixels a tick) and moves on the tick after its
    // 350th; the cat waits its exact 700 / 1.5006 steps and moves on the tick after.
    EXPECT_EQ(bushStarted, 351);
    EXPECT_EQ(ticks, static_cast<int>(std::ceil(700 / (3 * game->frameFactor()))) + 1);
    EXPECT_GT(ticks, bushStarted + 100);
    EXPECT_LE(c.cat->distance(), 0);
    EXPECT_GT(c.cat->distance(), -1.51);
}

TEST_F(CatAnimator, ACatIsListedInRecordsFromTheEndOfItsHoldBackEvenOffScreen) {
    setGround(3);
    placeRaven(180, 400);
    auto early = placeCat(1668);
    auto late = placeCat(1668, 20);
    tick();
    ASSERT_EQ(linesOf(GC::EVENT_OBJECT_ARRIVE), (std::vector<std::string>{"29 ActorID=Cat|InstanceID=1"}));
    const nlohmann::json arrival = log->records.back();
    EXPECT_TRUE(lists(arrival, 1));  // the arrival record itself lists it, at x 1668 and beyond
    EXPECT_FALSE(lists(arrival, 2));
    for (const auto& a : arrival["ActorPositions"]) {
        if (a["ActorID"] == "Cat") {
            EXPECT_EQ(a["Size"], "S");
        }
    }

    while (!late.cat->hasEntered())
        tick();
    EXPECT_GT(late.x(), 1024);
    EXPECT_EQ(linesOf(GC::EVENT_OBJECT_ARRIVE).back(), "29 ActorID=Cat|InstanceID=2");
    EXPECT_TRUE(lists(log->records.back(), 1));
    EXPECT_TRUE(lists(log->records.back(), 2));
    tick();
    EXPECT_EQ(linesOf(GC::EVENT_OBJECT_ARRIVE).size(), 2u);  // each arrives once
}

TEST_F(CatAnimator, ACatScrolledOffToTheLeftDepartsAndIsGone) {
    setGround(20);
    placeRaven(180, 400);
    auto c = placeCat(0);
    const double width = c.cat->width();
    ASSERT_GT(width, 0);
    c.body->setPosition({-width + 5, 650});
    auto* walk = c.cat->walkClip();
    tick();
    EXPECT_EQ(linesOf(GC::EVENT_OBJECT_DEPART), (std::vector<std::string>{"30 ActorID=Cat|InstanceID=1"}));
    EXPECT_TRUE(game->catToAnimate().empty());
    EXPECT_FALSE(game->space().contains(*c.body));
    EXPECT_EQ(c.cat->parent(), nullptr);
    EXPECT_EQ(c.cat->numChildren(), 0);
    EXPECT_FALSE(app->animationClock().contains(walk));
    tick();
    EXPECT_EQ(linesOf(GC::EVENT_OBJECT_DEPART).size(), 1u);
}

TEST_F(CatAnimator, APausedGameFreezesTheCatsAndAResumeLetsThemGoOn) {
    auto c = placeCat(1668, 5000);
    auto* walk = c.cat->walkClip();
    data().previousGameState = data().gameState;
    game->gamePause();
    EXPECT_FALSE(app->animationClock().contains(walk));
    EXPECT_FALSE(app->animationClock().contains(c.cat->attackClip()));
    game->gameResume();
    EXPECT_TRUE(app->animationClock().contains(walk));
    EXPECT_TRUE(app->animationClock().contains(c.cat->pounceClip()));
}

}  // namespace
}  // namespace nimbrel

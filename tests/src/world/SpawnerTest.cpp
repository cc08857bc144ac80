// The spawner: gaps between objects, the spawn values at the end of the difficulty ramp, where
// every kind of obstacle, companion and food is placed, and the instance numbers.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "src/layers/TutLayer.h"
#include "src/objects/Cat.h"
#include "src/objects/Food.h"
#include "src/objects/Mate.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Soaring.h"
#include "world/WorldFixture.h"

namespace nimbrel {
namespace {

using Spawner = testing::WorldFixture;
using GC = GameConstants;

// Start and end rates are set alike, so the rate holds wherever the game stands on the difficulty
// ramp.
void companionRates(Data& d, double rate) {
    d.mateSpawn = d.mateEndSpawn = d.catSpawn = d.catEndSpawn = rate;
    d.nestSpawnRate = d.nestEndRate = d.soaringRate = rate;
}
void noCompanions(Data& d) {
    companionRates(d, 0);
}
// At 100 the chance plays no part: an obstacle that can have a companion gets one, and a missing
// companion has another cause.
void allCompanions(Data& d) {
    companionRates(d, 100);
}

// Bodies in the space: the raven, its legs, the start tree and whatever came since.
std::size_t spawned(InGame& game) {
    return game.space().bodies().size();
}

TEST_F(Spawner, AGapEndsWithExactlyOneObjectAndTheCounterBackAtZero) {
    // Shortest and longest gap are equal at both ends of the ramp, which leaves 100 as the only
    // threshold that can be drawn.
    data().minDistance = data().minEndDistance = data().maxDistance = data().maxEndDistance = 100;
    data().foodRate = data().foodEndRate = 0;  // always an obstacle: bushes only, without cats
    // Only index 1 has a weight. A bush has no landing part and so adds a single body, which lets
    // the count below tell one spawn from two.
    data().obstacleWeights = data().obstacleEndWeights = {"0", "1", "0", "0", "0"};
    noCompanions(data());
    begin();
    const std::size_t before = spawned(*game);
    const std::size_t bushesBefore = actors<Obstacles>().size();

    // A step either adds to the counter or spawns and clears it. 97 + 3 reaches 100 here, but the
    // spawn waits for the next step.
    game->setObstacleGapCount(97);
    game->bg().setSpeed(5.9);  // ceil(5.9 × 0.5) = 3 pixels a tick
    game->stepSpawner();
    EXPECT_EQ(game->obstacleGapCount(), 100);
    EXPECT_EQ(spawned(*game), before);

    game->stepSpawner();  // the counter has reached the threshold
    EXPECT_EQ(game->obstacleGapCount(), 0);
    ASSERT_EQ(spawned(*game), before + 1);
    ASSERT_EQ(actors<Obstacles>().size(), bushesBefore + 1);
    EXPECT_EQ(newest<Obstacles>().graphic->type(), 1);
    EXPECT_EQ(newest<Obstacles>().graphic->distance(), 100);  // held back by minEndDistance

    game->stepSpawner();  // a counter of 0 never spawns: the gap starts again
    EXPECT_EQ(game->obstacleGapCount(), 3);
    EXPECT_EQ(spawned(*game), before + 1);
}

TEST_F(Spawner, NothingGrowsOrSpawnsWhileTheGroundStandsStill) {
    begin();
    const std::size_t before = spawned(*game);
    // A value above 0 is needed, since a counter of 0 does not spawn even over moving ground.
    // Keeping 50 also shows that the counter is not cleared.
    game->setObstacleGapCount(50);
    game->bg().setSpeed(0);
    for (int i = 0; i < 500; ++i)
        game->stepSpawner();
    EXPECT_EQ(game->obstacleGapCount(), 50);
    EXPECT_EQ(spawned(*game), before);
}

TEST_F(Spawner, AtTheEndOfTheRampEveryValueIsItsEndValue) {
    start();
    takeOff();
    // The ramp's exact end and a point far past it. Beyond the end the values must hold: a
    // straight line from 100 to 40, carried on to 2.5, would arrive at −50.
    for (const double beyond : {1.0, 2.5}) {
        game->scoreLayer().setPixelDistance(data().distanceForMaxDifficulty * beyond);
        // The spawn values follow the distance on the next frame, so reading them before it would
        // give the old ones.
        app->stepFrame();
        // A flight that had ended by now would make the comparisons below meaningless.
        ASSERT_EQ(data().gameState, GC::FLYING);
        EXPECT_DOUBLE_EQ(game->curMinDistance(), data().minEndDistance);
        EXPECT_DOUBLE_EQ(game->curMaxDistance(), data().maxEndDistance);
        EXPECT_DOUBLE_EQ(game->curFoodRate(), data().foodEndRate);
        EXPECT_DOUBLE_EQ(game->curObstacleRate(), data().obstacleEndRate);
        EXPECT_DOUBLE_EQ(game->curMateRate(), data().mateEndSpawn);
        EXPECT_DOUBLE_EQ(game->curCatRate(), data().catEndSpawn);
        EXPECT_DOUBLE_EQ(game->curNestRate(), data().nestEndRate);
        // The settings keep weights as texts while the game holds numbers, hence the conversion in
        // each comparison.
        ASSERT_EQ(game->curObstacleWeights().size(), 5u);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(game->curObstacleWeights()[i], engine::toNumber(data().obstacleEndWeights[i]))
                << i;
        // Nine weights cover the types 0 to 8. The nest, type 9, is not drawn by weight; it comes
        // with a tree.
        ASSERT_EQ(game->curFoodWeights().size(), 9u);
        for (std::size_t i = 0; i < 9; ++i)
            EXPECT_DOUBLE_EQ(game->curFoodWeights()[i], engine::toNumber(data().foodEndWeights[i])) << i;
    }
}

// Where the two parts of every obstacle go, by type and variant. Obstacle parts given by their
// art's height h stand at 845 − h plus `fromBase`; the others at a fixed y.
TEST_F(Spawner, PlacesEveryObstacleByTypeAndVariant) {
    noCompanions(data());
    begin();
    // NAN has two meanings here: in y it asks for the height rule, in the landing columns it says
    // there is no such part. As an example of the rule, a bush 100 high with a fromBase of 15
    // stands at 845 − 100 + 15 = 760.
    struct Row {
        int type, variant;
        double x, y;  // obstacle part; y NAN: 845 − h + fromBase
        double fromBase;
        double landingX, landingY;  // NAN: no landing part
    };
    // NAN compares unequal even to itself, so the checks below have to use std::isnan.
    const double none = NAN;
    const Row rows[] = {
        {0, 1, 1668, none, 0, 1667, 362},    {1, 1, 1668, none, 15, none, none},
        {1, 2, 1668, none, 15, none, none},  {1, 3, 1668, none, 15, none, none},
        {1, 4, 1668, none, 15, none, none},  {1, 5, 1668, none, 15, none, none},
        {1, 6, 1668, none, 15, none, none},  {1, 7, 1668, none, 15, none, none},
        {1, 8, 1668, none, 15, none, none},  {2, 1, 1668, none, -55, none, none},
        {2, 2, 1668, none, -80, none, none}, {2, 3, 1668, none, -80, none, none},
        {3, 1, 1668, 530, 0, 1658, 372},     {3, 2, 1668, 530, 0, 1667, 351},
        {3, 3, 1668, 570, 0, 1668, 444},     {3, 4, 1668, 530, 0, 1668, 386},
        {3, 5, 1668, 580, 0, 1639, 461},     {4, 1, 1668, 580, 0, 1733, 405},
        {4, 2, 1668, 580, 0, 1653, 445},     {4, 3, 1668, 580, 0, 1628, 485},
    };
    // The variant is drawn at random, so each type is spawned often enough to meet all of its
    // variants. With eight equally likely bushes, the chance of missing a given one in 80 draws is
    // about 1 in 40,000.
    for (int type = 0; type < 5; ++type)
        for (int i = 0; i < 80; ++i)
            game->spawnObstacle(type, 0);

    // Every spawned part by (type, variant, part); the start tree is left out.
    std::map<std::tuple<int, int, std::string>, std::vector<Spawner::Actor<Obstacles>>> parts;
    for (const auto& a : actors<Obstacles>())
        if (!a.graphic->isStatic())
            parts[{a.graphic->type(), a.graphic->type2(), a.graphic->part()}].push_back(a);

    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "type " << r.type << " variant " << r.variant);
        // Looking up a key that was never filled gives an empty list. That turns a variant that
        // was not drawn into a failure here, and serves as the expected result for the types
        // without a landing part.
        const auto& obstacles = parts[{r.type, r.variant, "obstacle"}];
        ASSERT_FALSE(obstacles.empty());
        for (const auto& o : obstacles) {
            const double y = std::isnan(r.y) ? 845 - o.graphic->height() + r.fromBase : r.y;
            EXPECT_EQ(o.body->position(), (engine::Point{r.x, y}));
        }
        const auto& landings = parts[{r.type, r.variant, "landing"}];
        if (std::isnan(r.landingX)) {
            EXPECT_TRUE(landings.empty());
            continue;
        }
        // Both lists are in order of spawning, so with equal sizes the entries at one index belong
        // to the same obstacle. Unequal sizes would also let the loop below read past the end.
        ASSERT_EQ(landings.size(), obstacles.size());
        for (std::size_t i = 0; i < landings.size(); ++i) {
            EXPECT_EQ(landings[i].body->position(), (engine::Point{r.landingX, r.landingY}));
            EXPECT_EQ(landings[i].graphic->id(), obstacles[i].graphic->id());  // one number for both parts
            // Behind its obstacle part in the obstacle container.
            EXPECT_LT(game->obstacleContainer().childIndex(landings[i].graphic),
                      game->obstacleContainer().childIndex(obstacles[i].graphic));
        }
    }
}

TEST_F(Spawner, FixedPlacementsOfTheStartTreeAndTheTutorialObjects) {
    // With every rate at 100 a missing companion can only come from the static and tutorial flags,
    // not from the draw.
    allCompanions(data());
    begin();
    const auto bodies = spawned(*game);
    struct Row {
        int type;
        bool isTut;
        engine::Point obstacle, landing;  // obstacle y −1: 845 − h + 15 (the bush)
    };
    const Row rows[] = {
        {4, false, {50, 580}, {15, 445}},
        {4, true, {450, 580}, {435, 445}},
        {1, true, {450, -1}, {NAN, NAN}},
    };
    // A running count of bodies: a tree adds two and the bush one, so a companion that slipped in
    // would show up at once.
    std::size_t expected = bodies;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        game->spawnObstacle(r.type, 0, true, r.isTut);
        expected += std::isnan(r.landing.x) ? 1 : 2;  // and no companion
        ASSERT_EQ(spawned(*game), expected);
        const auto obstacle = newest<Obstacles>();
        // The variant is fixed at 2 for these objects, where an ordinary spawn draws one.
        EXPECT_EQ(obstacle.graphic->type2(), 2);
        const double y = r.obstacle.y < 0 ? 845 - obstacle.graphic->height() + 15 : r.obstacle.y;
        EXPECT_EQ(obstacle.body->position(), (engine::Point{r.obstacle.x, y}));
        if (!std::isnan(r.landing.x)) {
            const auto all = actors<Obstacles>();
            // The landing part is added just before its obstacle part, which makes it the last but
            // one.
            EXPECT_EQ(all[all.size() - 2].body->position(), r.landing);
        }
    }
    // The tutorial billboard: its own poster and no mate.
    game->spawnObstacle(0, 0, false, true);
    // This billboard is not static, yet only its two parts are added although the mate rate is
    // 100: the tutorial flag alone keeps the mate away.
    ASSERT_EQ(spawned(*game), expected + 2);
    const auto all = actors<Obstacles>();
    EXPECT_EQ(all[all.size() - 2].body->position(), (engine::Point{650, 362}));
    const auto board = all.back();
    EXPECT_EQ(board.body->position(), (engine::Point{650, 845 - board.graphic->height()}));
    EXPECT_EQ(board.graphic->addArtName(), "billboad_poster12.png");
}

TEST_F(Spawner, TutorialFoodLiesAtTheSpotOfItsScenarioAndSparklesAtOnce) {
    data().isTutOn = true;
    game->initialize();
    // The layer is looked up by type among the game's children; the cast gives null for the
    // others, and the loop ends at the first match.
    TutLayer* tut = nullptr;
    for (int i = 0; i < game->numChildren() && !tut; ++i)
        tut = dynamic_cast<TutLayer*>(game->childAt(i));
    ASSERT_NE(tut, nullptr);
    const std::pair<std::uint32_t, double> spots[] = {{15, 725}, {16, 261}};
    for (const auto& [scenario, x] : spots) {
        // Set before the spawn, because the food's place is chosen from the scenario at that
        // moment and is not corrected afterwards.
        tut->setSeqNo(scenario);
        game->spawnFood(1, 0, true);
        const auto food = newest<Food>();
        EXPECT_EQ(food.body->position(), (engine::Point{x, 655})) << scenario;
        EXPECT_TRUE(food.graphic->sparkle()->isEmitting());
    }
    // The tutorial is still switched on in the settings, so it is the third argument that selects
    // the special spot and the early sparkle.
    game->spawnFood(1, 0);  // outside the tutorial: the spawn point, no sparkle yet
    EXPECT_EQ(newest<Food>().body->position(), (engine::Point{1668, 655}));
    EXPECT_FALSE(newest<Food>().graphic->sparkle()->isEmitting());
}

TEST_F(Spawner, CompanionsComeWithTheirObstacles) {
    allCompanions(data());
    begin();
    game->spawnObstacle(0, 500);
    const auto mate = newest<Mate>();
    ASSERT_TRUE(mate.graphic);
    EXPECT_EQ(mate.body->position(), (engine::Point{newest<Obstacles>().body->position().x, 340}));
    EXPECT_EQ(mate.graphic->distance(), 500);
    // The settings give the time in seconds and the mate counts 30 to the second: 4 seconds would
    // be 120. A fraction left after that is dropped.
    EXPECT_EQ(mate.graphic->mateTime(), engine::toInt32(data().timeForMate * 30));

    game->spawnObstacle(1, 500);
    const auto cat = newest<Cat>();
    ASSERT_TRUE(cat.graphic);
    EXPECT_EQ(cat.body->position(), (engine::Point{1668, 650}));
    EXPECT_EQ(cat.graphic->distance(), 500);
    // The cat's body also goes on a list of its own, once for each cat spawned.
    ASSERT_EQ(game->catToAnimate().size(), 1u);
    EXPECT_EQ(game->catToAnimate()[0], cat.body);

    game->spawnObstacle(3, 500);
    const auto thermal = newest<Soaring>();
    ASSERT_TRUE(thermal.graphic);
    EXPECT_EQ(thermal.body->position(), (engine::Point{1668, 450}));
    // A thermal is held back 260 pixels less than its house, 500 − 260, and so comes into view
    // first.
    EXPECT_EQ(thermal.graphic->distance(), 240);

    // Food, mates, cats and thermals are drawn in front of every obstacle.
    EXPECT_EQ(game->objectContainer().childIndex(&game->obstacleContainer()), 0);
    // These share a parent with the container of all obstacles. Since that container is child 0,
    // whatever stands beside it is drawn later and lies on top.
    for (const engine::DisplayObject* g :
         {static_cast<engine::DisplayObject*>(mate.graphic), static_cast<engine::DisplayObject*>(cat.graphic),
          static_cast<engine::DisplayObject*>(thermal.graphic)})
        EXPECT_EQ(g->parent(), &game->objectContainer());
}

TEST_F(Spawner, ANestSitsBesideTheTrunkOnTheSideOfTheTreeVariant) {
    allCompanions(data());
    begin();
    // Collects the variants that came up, because a wrong offset for a variant never drawn would
    // otherwise go unnoticed.
    std::set<int> seen;
    for (int i = 0; i < 40; ++i) {
        const std::size_t nests = actors<Food>().size();
        game->spawnObstacle(4, 300);
        ASSERT_EQ(actors<Food>().size(), nests + 1);
        const auto nest = newest<Food>();
        const auto trunk = newest<Obstacles>();
        EXPECT_EQ(nest.graphic->type(), 9);
        EXPECT_EQ(nest.graphic->distance(), 300);
        const int v = trunk.graphic->type2();
        seen.insert(v);
        // The offsets are measured from the spawn point at 1668, so variant 1 has its nest on the
        // left at 1561, and variants 2 and 3 have theirs on the right at 1778 and 1758.
        const engine::Point expected = v == 1   ? engine::Point{1668 - 107, 402}
                                       : v == 2 ? engine::Point{1668 + 110, 402}
                                                : engine::Point{1668 + 90, 449};
        EXPECT_EQ(nest.body->position(), expected) << "variant " << v;
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
    const std::size_t nests = actors<Food>().size();
    game->spawnObstacle(4, 0, true);  // a static tree has none
    EXPECT_EQ(actors<Food>().size(), nests);
}

TEST_F(Spawner, FoodHeightsAndTuningByType) {
    begin();
    // y by type; NAN for the flying insects (between 101 and 450).
    const double heights[] = {655, 655, 655, 652, 666, 662, NAN, NAN, 655};
    // The insects' height is drawn at random, and a single draw could fall within the limits by
    // luck.
    for (int round = 0; round < 10; ++round)
        for (int type = 0; type < 9; ++type) {
            SCOPED_TRACE(type);
            game->spawnFood(type, 0);
            const auto food = newest<Food>();
            ASSERT_EQ(food.graphic->type(), type);
            EXPECT_EQ(food.body->position().x, 1668);
            const double y = food.body->position().y;
            if (std::isnan(heights[type])) {
                EXPECT_GE(y, 101);
                EXPECT_LE(y, 450);
                EXPECT_EQ(y, std::floor(y));
            } else {
                EXPECT_EQ(y, heights[type]);
            }
            // Energy, eating time and speed come from lists of texts with one entry per food type,
            // in the same order as the types.
            EXPECT_EQ(food.graphic->totalenergy(), engine::toNumber(data().energyByFood[std::size_t(type)]));
            EXPECT_EQ(food.graphic->time(),
                      engine::toInt32(engine::toNumber(data().timeToEatFood[std::size_t(type)])));
            // The first three types never move, whatever their entry in the list says.
            EXPECT_EQ(food.graphic->movementSpeed(),
                      type < 3 ? 0 : engine::toNumber(data().foodMovement[std::size_t(type)]));
            EXPECT_EQ(food.graphic->parent(), &game->objectContainer());
        }
}

TEST_F(Spawner, InstanceNumbersCountByKindAndRestartInEveryGame) {
    allCompanions(data());
    // The second round repeats the first in a new game, and would go on from 3 if the counters
    // outlived the game.
    for (int game_ = 0; game_ < 2; ++game_) {
        SCOPED_TRACE(game_);
        begin();
        game->spawnFood(0, 0);
        game->spawnFood(0, 0);
        game->spawnFood(5, 0);
        game->spawnObstacle(0, 0);  // and a mate
        game->spawnObstacle(0, 0);  // and a mate
        game->spawnObstacle(4, 0);  // and a nest
        game->spawnObstacle(4, 0);  // and a nest
        // Two foods of type 0 and one of type 5 show that each type has its own counter: a shared
        // one would give the third food the number 3.
        std::map<int, std::vector<int>> food;
        for (const auto& f : actors<Food>())
            food[f.graphic->type()].push_back(f.graphic->id());
        EXPECT_EQ(food[0], (std::vector<int>{1, 2}));
        EXPECT_EQ(food[5], (std::vector<int>{1}));
        EXPECT_EQ(food[9], (std::vector<int>{1, 2}));
        std::vector<int> mates;
        for (const auto& m : actors<Mate>())
            mates.push_back(m.graphic->id());
        EXPECT_EQ(mates, (std::vector<int>{1, 2}));
        // Obstacles count by type and variant, both parts sharing the number.
        std::map<std::pair<int, int>, std::vector<int>> obstacles;
        // The start tree is not left out here. It is number 1 of type 4, variant 2, so a tree of
        // that variant spawned later begins at 2.
        for (const auto& o : actors<Obstacles>())
            if (o.graphic->part() == "obstacle")
                obstacles[{o.graphic->type(), o.graphic->type2()}].push_back(o.graphic->id());
        // The variants are random, so how many of each there are is unknown; what must hold is
        // that each list runs 1, 2, 3 without gaps.
        for (const auto& [kind, ids] : obstacles)
            for (std::size_t i = 0; i < ids.size(); ++i)
                EXPECT_EQ(ids[i], int(i) + 1) << kind.first << "/" << kind.second;
        // Billboards have a single variant, which makes their numbers predictable. The extra
        // parentheses keep the macro from splitting its arguments at the commas in the braces.
        EXPECT_EQ((obstacles[{0, 1}]), (std::vector<int>{1, 2}));
    }
}

}  // namespace
}  // namespace nimbrel

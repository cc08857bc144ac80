// Food on contact and eating on the ground: insects snapped up whole in any state, walking
// animals caught and eaten later only at rest, and a meal that runs until 20 or fewer units are
// left, with the energy beyond the maximum turned into score.

#include <gtest/gtest.h>

#include <numbers>

#include "collide/CollideFixture.h"
#include "src/layers/ScoreLayer.h"

namespace nimbrel {
namespace {

using Eating = testing::CollideFixture;
using GC = GameConstants;

// Each row starts a fresh flight, puts the raven in the row's state and drops the insect right on
// its body, so a single frame has to do the whole catch. No eating state is entered: the insect
// leaves the space and its parent at once, and only an end and a departure are logged, with no
// start.
TEST_F(Eating, InsectsAreSnappedUpWholeInAnyState) {
    struct Row {
        const char* what;
        int type;
        const char* name;
        int state;  // 0 flying, 1 at rest on the ground, 2 standing on a billboard and moving
    };
    const std::vector<Row> rows = {
        {"butterfly in flight", 6, "Butterfly", 0},
        {"dragonfly on the ground", 7, "Dragonfly", 1},
        {"butterfly on a billboard while moving", 6, "Butterfly", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        fly();
        if (r.state == 1) landOnGround();
        if (r.state == 2) {
            landOnBillboard(150, 150);
            game->scoreLayer().setSpeed(800);
        }
        // Cleared after the take-off and landing, so that index 0 below is the end of the meal and
        // not an earlier event.
        log->clear();
        const double max = data().maxEnergy;
        // Only 1500 of the insect's 4000 units fit, which forces the cap.
        game->setCurrEnergy(max - 1500);
        const auto p = game->ravenBody().position();
        auto insect = food(r.type, p.x, p.y, 4000, 1, 0, 3);
        // Fetched before the frame, while the body is still in the space, so the graphic can be
        // checked after its removal.
        auto art = graphic<Food>(*insect);
        app->stepFrame();
        EXPECT_EQ(game->currEnergy(), max) << "capped at the maximum";
        EXPECT_FALSE(game->space().contains(*insect));
        EXPECT_EQ(art->parent(), nullptr);
        EXPECT_FALSE(game->isEating());
        const std::string id = std::string("ActorID=") + r.name + "|InstanceID=3";
        ASSERT_GE(log->lines.size(), 2u);
        // EnergyGain is what the raven really gained after the cap, as a percentage of the maximum
        // rounded up: with a maximum of 10000, 1500 would give 15. PercentageEaten is still 100,
        // because the insect goes whole.
        EXPECT_EQ(log->lines[0], std::to_string(GC::EVENT_EAT_END) + " " + id + "|EnergyGain=" +
                                     std::to_string(static_cast<int>(std::ceil(1500 / max * 100))) +
                                     "|PercentageEaten=100");
        // The state reads Air_Eating in all three rows, even for a raven on the ground or on a
        // billboard.
        EXPECT_EQ(log->records[0]["State"], "Air_Eating");
        EXPECT_EQ(log->lines[1], std::to_string(GC::EVENT_OBJECT_DEPART) + " " + id);
    }
}

TEST_F(Eating, AWalkingMouseIsCaughtInFlightAndEatenLaterOnlyAtRest) {
    fly();
    const auto p = game->ravenBody().position();
    auto mouse = food(3, p.x, p.y, 3000, 3, 4, 2);
    auto art = graphic<Food>(*mouse);
    app->stepFrame();
    EXPECT_EQ(art->movementSpeed(), 0) << "caught";
    EXPECT_TRUE(game->space().contains(*mouse));
    EXPECT_FALSE(sent(GC::EVENT_EAT_START));

    // On the ground beside it, still sliding: not yet.
    landOnGround();
    const auto q = game->ravenBody().position();
    // The landing moved the raven, so the caught mouse is put back within its reach.
    mouse->setPosition({q.x, q.y - 20});
    game->scoreLayer().setSpeed(600);
    // The speed is read before each frame because that is what decides: a frame that begins above
    // 0 must not start the meal, the first one that begins at 0 must. The bound of 600 turns a
    // slide that never stops into a failure below instead of an endless loop.
    for (int i = 0; i < 600; ++i) {
        const double speed = game->scoreLayer().speed();
        app->stepFrame();
        if (speed == 0) break;
        ASSERT_FALSE(game->isEating()) << "frame " << i << " began at speed " << speed;
    }
    ASSERT_TRUE(game->isEating());
    EXPECT_EQ(game->curEatingFood(), mouse);
    const auto* start = lastRecord(GC::EVENT_EAT_START);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ((*start)["Data"], "ActorID=Mouse|InstanceID=2");
    EXPECT_EQ((*start)["State"], "Land_Eating");
    EXPECT_EQ(count(GC::EVENT_EAT_START), 1) << "one meal at a time";
}

TEST_F(Eating, AMealEndsWith20OrFewerUnitsLeftAndSurplusBecomesScore) {
    fly();
    landOnGround();
    data().energyAtRest = 0;
    const double max = data().maxEnergy;
    // Room for only 100 units: a few bites fill it, and the rest of the roughly 59 bites needed to
    // go from 1000 to 20 or less overflow into score.
    game->setCurrEnergy(max - 100);
    const auto p = game->ravenBody().position();
    // Carrion of 1000 eaten in one second: a bite of about 16.7 each frame.
    auto carrion = food(0, p.x, p.y, 1000, 1, 0, 5);
    auto art = graphic<Food>(*carrion);
    app->stepFrame();
    ASSERT_TRUE(game->isEating());
    EXPECT_EQ(game->oldEnergy(), max - 100);
    log->clear();

    int fullBites = 0;
    std::int32_t eaten = 0;
    // Each pass samples the state, runs one frame and compares. A frame that ends the meal must
    // have begun with 20 or less, and a frame that bites must have begun with more, so together
    // the checks pin the limit from both sides.
    while (game->isEating()) {
        const double energyBefore = art->energy();
        const double scoreBefore = game->scoreLayer().scoreDistance();
        // Kept from before the frame, since the end of the meal resets energyChange to 0 and the
        // log check still needs the last value.
        eaten = game->energyChange();
        app->stepFrame();
        if (!game->isEating()) {
            EXPECT_LE(energyBefore, 20) << "nothing more is eaten";
            break;
        }
        // The meal's 1000 units are spread over 60 units of frame factor, so a frame of 16.66 ms
        // takes 1000 / 60, about 16.67.
        const double bite = 1000 * (game->elapsed() / 16.66 / 60);
        EXPECT_NEAR(energyBefore - art->energy(), bite, 1e-9);
        ASSERT_GT(energyBefore, 20);
        EXPECT_EQ(game->ravenGraphic().mode(), GC::EAT);
        if (game->currEnergy() < max) {
            EXPECT_EQ(game->scoreLayer().scoreDistance(), scoreBefore);
            EXPECT_TRUE(game->scoreLayer().energyParticle().isEmitting());
        } else {
            // A tenth of the bite becomes score, about 1.67 per frame. The bite that reaches the
            // maximum already counts in full, not just its surplus.
            EXPECT_NEAR(game->scoreLayer().scoreDistance() - scoreBefore, bite / 10, 1e-9);
            ++fullBites;
            EXPECT_EQ(game->scoreLayer().scoreText().color(), ScoreLayer::BLACK) << "glows";
            auto& excess = game->excessParticle();
            EXPECT_TRUE(excess.isEmitting());
            EXPECT_DOUBLE_EQ(excess.emitterX(), carrion->position().x);
            // The particles head for (365, 90). atan only yields −90 to 90, so the sign picks the
            // half turn: from (265, 190) it gives −45 and the angle is 315, from (465, 190) it
            // gives 45 and the angle is 225.
            const double a =
                std::atan((excess.emitterY() - 90) / (excess.emitterX() - 365)) * 180 / std::numbers::pi;
            EXPECT_DOUBLE_EQ(excess.emitAngle(), a >= 0 ? 180 + a : 360 + a);
        }
        ASSERT_LE(game->currEnergy(), max);
    }
    // The last bite began above 20 and took about 16.7, so more than 3.3 must remain.
    EXPECT_GT(art->energy(), 20 - 16.7 - 1e-9);
    EXPECT_LE(art->energy(), 20);
    EXPECT_GT(fullBites, 40) << "once full, every bite turns into score";

    ASSERT_EQ(log->lines.size(), 2u);
    const std::string id = "ActorID=Carrion1|InstanceID=5";
    // The gain counts only the 100 units that fitted, while the percentage eaten comes from the
    // energy change of the whole meal.
    EXPECT_EQ(log->lines[0],
              std::to_string(GC::EVENT_EAT_END) + " " + id +
                  "|EnergyGain=" + std::to_string(static_cast<int>(std::ceil(100 / max * 100))) +
                  "|PercentageEaten=" + std::to_string(static_cast<int>(std::ceil(eaten / 1000.0 * 100))));
    EXPECT_EQ(log->records[0]["State"], "Land_Eating");
    EXPECT_EQ(log->lines[1], std::to_string(GC::EVENT_OBJECT_DEPART) + " " + id);
    EXPECT_FALSE(game->space().contains(*carrion));
    EXPECT_EQ(art->parent(), nullptr);
    EXPECT_EQ(game->curEatingFood(), nullptr);
    EXPECT_EQ(game->energyChange(), 0);
    EXPECT_FALSE(game->excessParticle().isEmitting());
    EXPECT_EQ(game->scoreLayer().scoreText().color(), ScoreLayer::WHITE);
}

TEST_F(Eating, FoodIsNotStartedInFlightOrWhileWalking) {
    fly();
    const auto p = game->ravenBody().position();
    food(0, p.x, p.y, 1000, 1);
    app->stepFrame();
    EXPECT_FALSE(game->isEating()) << "in flight";
    openSky();
    landOnGround();
    // Hold the right walk control: the raven walks over the food without eating.
    touch(engine::TouchPhase::Began, 950, 700);
    // A raven at rest here would be free to eat, so the check below means something only if the
    // walk really began.
    ASSERT_TRUE(game->isWalking());
    const auto q = game->ravenBody().position();
    food(0, q.x, q.y, 1000, 1);
    app->runFrames(5);
    EXPECT_FALSE(game->isEating());
    EXPECT_FALSE(sent(GC::EVENT_EAT_START));
}

}  // namespace
}  // namespace nimbrel

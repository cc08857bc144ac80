// The gust cycle on the game's own timers: when the first gust comes, how a gust rises,
// overshoots and falls, how the limit grows, and what a pause does to the pending step.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Random.h"
#include "src/layers/WindLayer.h"
#include "wind/WindFixture.h"

namespace nimbrel::testing {
namespace {

TEST_F(Wind, TheFirstGustComesFourSecondsPlusTheCalmAfterTakeOff) {
    data().windDelay = 6000;
    start();
    runFor(3000);  // standing before take-off starts nothing
    EXPECT_FALSE(game->windTimerRunning());
    takeOff();
    const double takeOff = game->lastTakeOffTime();
    ASSERT_GT(takeOff, 0);
    EXPECT_TRUE(game->windTimerRunning());
    const double gust = untilGust();
    // Each of the two timers fires on the first frame at or after its due time.
    EXPECT_GE(gust, takeOff + 10000);
    EXPECT_LT(gust, takeOff + 10000 + 2 * FRAME);
    EXPECT_EQ(game->windEffect()->alpha(), 1);
    EXPECT_EQ(game->maxWind(), 7);
}

struct GustCase {
    double duration;
    int target;
    std::vector<double> winds;   // after each one-second step, the calm's 0 last
    std::vector<double> leaves;  // the leaves' speed after each rising and falling step
};

TEST_F(Wind, AGustRisesOvershootsWhenTheStepsAreNotWholeAndFallsUntilItRoundsToZero) {
    const std::vector<GustCase> cases = {
        // A windless gust: the rise leaves 0, the fall finds 0, calm one second later.
        {6, 0, {0, 0, 0}, {0, 0}},
        // 2.5 steps of 0.4: past the target by 0.2, and the fall ends at 0.4, which rounds to 0.
        {5, 1, {0.4, 0.8, 1.2, 0.8, 0.4, 0}, {0.8, 4, 4, 4, 0}},
        {5, -1, {-0.4, -0.8, -1.2, -0.8, -0.4, 0}, {-0.8, -4, -4, -4, 0}},
        // Steps of 2 to 6, one step over 5, and back to exactly 0.
        {5, 5, {2, 4, 6, 4, 2, 0, 0}, {4, 4, 4, 4, 4, 0}},
        {6, -3, {-1, -2, -3, -2, -1, 0, 0}, {-4, -4, -4, -4, -4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("duration " + std::to_string(c.duration) + ", target " + std::to_string(c.target));
        data().windDuration = c.duration;
        start();
        takeOff();
        const double gust = untilGust(drawFor(c.target));
        ASSERT_EQ(game->targetWind(), c.target);
        EXPECT_EQ(game->wind(), 0);
        std::vector<double> winds, leaves;
        double left = 1, right = 1;
        for (std::size_t k = 1; k <= c.winds.size(); ++k) {
            untilNextStep();
            winds.push_back(game->wind());
            if (k < c.winds.size()) {
                leaves.push_back(game->windEffect()->speed());
                EXPECT_TRUE(blowing()) << "calm too early, step " << k;
            }
            // The gauge uncovers the side the wind blows from, by |wind| / maxWindSpeed; a mask
            // keeps its last opening until the calm closes both.
            const double w = game->wind();
            const bool calm = k == c.winds.size();
            if (calm) {
                left = right = 1;
            } else if (w < 0) {
                left = 1 + w / 20;
            } else {
                right = 1 - w / 20;
            }
            EXPECT_DOUBLE_EQ(game->windMaskLeft().scaleX(), left) << "step " << k;
            EXPECT_DOUBLE_EQ(game->windMaskRight().scaleX(), right) << "step " << k;
        }
        EXPECT_FALSE(blowing()) << "still blowing when calm was due";
        EXPECT_EQ(game->targetWind(), 0);
        EXPECT_DOUBLE_EQ(game->windMaskRight().scaleX(), 1);
        ASSERT_EQ(winds.size(), c.winds.size());
        for (std::size_t i = 0; i < winds.size(); ++i)
            EXPECT_NEAR(winds[i], c.winds[i], 1e-9) << "step " << i + 1;
        ASSERT_EQ(leaves.size(), c.leaves.size());
        for (std::size_t i = 0; i < leaves.size(); ++i)
            EXPECT_NEAR(leaves[i], c.leaves[i], 1e-9) << "step " << i + 1;
        // The next gust follows the calm.
        const double calm = ms();
        EXPECT_NEAR(untilGust(), calm + data().windDelay, FRAME);
        EXPECT_NEAR(calm, gust + 1000.0 * double(c.winds.size()), FRAME * double(c.winds.size()));
        game->deactivate();
    }
}

TEST_F(Wind, TheLimitGrowsByTheWholeRatePerGustAndIsCappedAfterPassingTheStrongestWind) {
    struct Case {
        double rate, strongest;
        std::vector<std::int32_t> limits;  // maxWind after each gust
    };
    const std::vector<Case> cases = {
        {2, 20, {7, 9, 11, 13}},
        {2, 8, {7, 9, 8, 8}},  // passes 8 by less than the rate for one gust
        {1.5, 8, {6, 7, 8, 8}},
    };
    data().windDelay = 100;
    data().windDuration = 2;  // one step up, one down
    for (const auto& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + ", strongest " + std::to_string(c.strongest));
        data().windIncreaseRate = c.rate;
        data().maxWindSpeed = c.strongest;
        start();
        EXPECT_EQ(game->maxWind(), 5);
        takeOff();
        std::int32_t limit = 5;
        for (const auto expected : c.limits) {
            untilGust();
            // The target lies from −limit + 1 to limit.
            EXPECT_GT(game->targetWind(), -limit);
            EXPECT_LE(game->targetWind(), limit);
            EXPECT_EQ(game->maxWind(), expected);
            limit = game->maxWind();
        }
        game->deactivate();
    }
}

TEST_F(Wind, APauseDelaysThePendingStepByAFullSecondFromTheResume) {
    start();
    takeOff();
    untilGust(drawFor(3));
    untilNextStep();
    ASSERT_DOUBLE_EQ(game->wind(), 1);  // 3 in three steps
    runFor(500);                        // half way to the next step
    data().previousGameState = data().gameState;
    data().gameState = GameConstants::PAUSE;
    frame();
    EXPECT_FALSE(game->windTimerRunning());
    runFor(3000);
    EXPECT_DOUBLE_EQ(game->wind(), 1);
    game->gameResume();
    const double resumed = ms();
    ASSERT_TRUE(game->windTimerRunning());
    for (frame(); ms() < resumed + 1000; frame())
        ASSERT_DOUBLE_EQ(game->wind(), 1)
            << "the step came early, " << ms() - resumed << " ms after the resume";
    EXPECT_DOUBLE_EQ(game->wind(), 2) << "the step did not come a second after the resume";
    EXPECT_TRUE(blowing());
}

}  // namespace
}  // namespace nimbrel::testing

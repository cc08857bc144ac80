// Wind leaves: made only once the wind has worked off the gap, from the side the wind comes
// from, drifting at a quarter of the speed and dropped off the stage.

#include <gtest/gtest.h>

#include "src/layers/WindLayer.h"
#include "support/ShellFixture.h"

namespace nimbrel::testing {
namespace {

using WindLeaves = ShellFixture;

TEST_F(WindLeaves, NoLeafEverAtWindSpeedZeroAndExistingLeavesStandStill) {
    WindLayer leaves(app->random());
    leaves.setIsWindBlowing(true);
    leaves.setSpeed(0);
    for (int i = 0; i < 1000; ++i)
        leaves.step();
    EXPECT_TRUE(leaves.leaves().empty());
    EXPECT_EQ(leaves.gap(), 50);

    leaves.setSpeed(40);  // gap 50 − 10 a frame
    for (int i = 0; i < 6 && leaves.leaves().empty(); ++i)
        leaves.step();
    ASSERT_EQ(leaves.leaves().size(), 1u);
    const auto leaf = leaves.leaves().front();
    leaves.setSpeed(0);
    const double x = leaf->x(), y = leaf->y();
    for (int i = 0; i < 200; ++i)
        leaves.step();
    EXPECT_EQ(leaf->x(), x);
    EXPECT_EQ(leaf->y(), y);
    EXPECT_EQ(leaves.leaves().size(), 1u);
}

TEST_F(WindLeaves, LeavesComeFromTheWindwardSideAfterTheGapAndLeaveAtTheEdges) {
    struct Case {
        double speed;
        int framesToFirstLeaf;  // the gap of 50 worked off by |speed / 4| a frame, then one frame
        double firstX;          // after its first move
    };
    for (const Case c : {Case{-8, 26, 1022}, Case{8, 26, 2}, Case{-100, 3, 999}}) {
        SCOPED_TRACE(c.speed);
        WindLayer leaves(app->random());
        leaves.setIsWindBlowing(true);
        leaves.setSpeed(c.speed);
        for (int i = 1; i < c.framesToFirstLeaf; ++i)
            leaves.step();
        EXPECT_TRUE(leaves.leaves().empty());
        leaves.step();
        ASSERT_EQ(leaves.leaves().size(), 1u);
        const auto leaf = leaves.leaves().front();
        EXPECT_EQ(leaf->x(), c.firstX);
        EXPECT_GE(leaf->y(), 0);
        EXPECT_LT(leaf->y(), 640);
        EXPECT_EQ(leaves.gap(), 100);
        for (int i = 0; i < 2000 && leaf->parent(); ++i)
            leaves.step();
        EXPECT_EQ(leaf->parent(), nullptr) << "a leaf outlived its trip";
    }
    // No new leaves once the wind has stopped blowing; clearing takes them all.
    WindLayer leaves(app->random());
    leaves.setIsWindBlowing(true);
    leaves.setSpeed(-400);
    for (int i = 0; i < 5; ++i)
        leaves.step();
    leaves.setSpeed(0);
    ASSERT_FALSE(leaves.leaves().empty());
    leaves.clearLeaves();
    EXPECT_TRUE(leaves.leaves().empty());
    EXPECT_EQ(leaves.numChildren(), 0);
    leaves.setIsWindBlowing(false);
    leaves.setSpeed(-400);
    for (int i = 0; i < 50; ++i)
        leaves.step();
    EXPECT_TRUE(leaves.leaves().empty());
}

}  // namespace
}  // namespace nimbrel::testing

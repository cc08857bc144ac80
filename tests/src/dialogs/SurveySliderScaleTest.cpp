/*
 * Checks the two mappings of a slider scale with fixed numbers: tickX turns a value into an x from
 * -320 to 280, and snap turns an x, even one beyond the ends, into a value.
 */
#include <gtest/gtest.h>

#include "src/Lumora/Dialogs/SurveySliderScale.h"

namespace nimbrel {
namespace {

TEST(SurveySliderScale, OneToFiveHasItsTicksAcrossTheScaleAndStartsInTheMiddle) {
    const SurveySliderScale scale(1, 5);
    EXPECT_EQ(scale.count(), 5);
    EXPECT_EQ(scale.initialValue(), 3);
    // Five values leave four gaps over the 600 points from -320 to 280, so the ticks lie 150
    // apart.
    const double ticks[] = {-320, -170, -20, 130, 280};
    for (int v = 1; v <= 5; ++v)
        EXPECT_DOUBLE_EQ(scale.tickX(v), ticks[v - 1]) << v;
}

TEST(SurveySliderScale, SnapsToTheNearestTickAndToTheHigherOneOnATie) {
    const SurveySliderScale scale(1, 5);
    struct Case {
        double x;
        int value;
    };
    const Case cases[] = {
        {-1000, 1}, {-320, 1}, {-246, 1}, {-245, 2},  // -245 is half-way between 1 and 2
        {-95, 3},   {-96, 2},  {55, 4},   {54.9, 3}, {205, 5}, {280, 5}, {5000, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale.snap(c.x), c.value) << c.x;
}

TEST(SurveySliderScale, NegativeRangesRoundTheStartDownAndEqualEndsMakeOneValue) {
    EXPECT_EQ(SurveySliderScale(-4, 1).initialValue(), -2);  // floor(-1.5)
    // A lone value has its tick at the centre, (-320 + 280) / 2 = -20, and both ends snap to it.
    const SurveySliderScale one(7, 7);
    EXPECT_EQ(one.count(), 1);
    EXPECT_DOUBLE_EQ(one.tickX(7), -20);
    EXPECT_EQ(one.snap(-320), 7);
    EXPECT_EQ(one.snap(280), 7);
    const SurveySliderScale reversed(9, 2);  // no spacing to divide by: the minimum alone
    EXPECT_EQ(reversed.count(), 1);
    EXPECT_EQ(reversed.snap(100), 9);
}

}  // namespace
}  // namespace nimbrel

// An off-screen render of the gameplay screen at the height of a head wind, written to
// renders/ in the test's working folder (the build tree) for a look by eye: leaves blowing in
// from the right and the gauge opened on the head-wind side only.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/StageRenders.h"
#include "wind/WindFixture.h"

namespace nimbrel::testing {
namespace {

class WindRenders : public Wind {
  protected:
    StageRenders renders;
    engine::Bitmap render(const std::string& name) { return renders.render(app->stage(), name); }
    static int differing(const engine::Bitmap& a, const engine::Bitmap& b, int x0, int y0, int x1, int y1) {
        return StageRenders::differingPixels(a, b,
                                             {double(x0), double(y0), double(x1 - x0), double(y1 - y0)});
    }
};

TEST_F(WindRenders, AHeadWindAtItsHeightBlowsLeavesAndOpensTheLeftGauge) {
    data().windDuration = 20;  // ten rising seconds: time for leaves to gather
    start();
    takeOff();
    untilGust(drawFor(-4));
    ASSERT_EQ(game->targetWind(), -4);
    const auto calm = render("wind-calm.png");
    for (int step = 0; step < 10; ++step)
        untilNextStep();
    ASSERT_NEAR(game->wind(), -4, 1e-9);
    EXPECT_DOUBLE_EQ(game->windMaskLeft().scaleX(), 0.8);
    EXPECT_GE(game->windEffect()->leaves().size(), 3u);
    const auto gust = render("wind-head-gust.png");
    // The masks (184 × 30 at y 703): the left one has drawn back a fifth, the right one not.
    EXPECT_GT(differing(calm, gust, 332, 703, 516, 733), 184 * 30 / 5 / 2);
    EXPECT_LT(differing(calm, gust, 525, 703, 709, 733), 20);
}

}  // namespace
}  // namespace nimbrel::testing

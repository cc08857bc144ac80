// Off-screen renders of tutorial steps on the gameplay screen, written to renders/ in the
// test's working folder (the build tree) for a look by eye, with checks that the bubble,
// arrows, finger and target area are drawn where the step puts them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "src/GameConstants.h"
#include "support/StageRenders.h"
#include "tutorial/TutorialFixture.h"

namespace nimbrel {
namespace {

// Where the ground band starts on the stage.
constexpr double kGroundBandTop = 690;

class TutorialRenders : public testing::TutorialFixture {
  protected:
    testing::StageRenders renders;
    engine::Bitmap render(const std::string& name) { return renders.render(app->stage(), name); }
    static int differingPixels(const engine::Bitmap& a, const engine::Bitmap& b, engine::Rect area) {
        return testing::StageRenders::differingPixels(a, b, area);
    }
    // The step's render, and checks that each element it shows changes the picture where it
    // stands (against the same frame without the overlay).
    void renderStep(std::uint32_t step) {
        ASSERT_EQ(tut().seqNo(), step);
        const auto shot = render("tutorial-step-" + std::to_string(step) + ".png");
        tut().setVisible(false);
        const auto bare = render("tutorial-step-" + std::to_string(step) + "-bare.png");
        tut().setVisible(true);
        const auto area = [](const engine::DisplayObject& o) { return o.bounds(nullptr); };
        EXPECT_GT(differingPixels(shot, bare, area(tut().bubble())), 20000) << "bubble";
        EXPECT_GT(differingPixels(shot, bare, area(tut().text())), 500) << "text";
        EXPECT_GT(differingPixels(shot, bare, area(tut().arrow(0))), 500) << "arrow";
        if (tut().finger().x() < 1024) {
            EXPECT_GT(differingPixels(shot, bare, area(tut().finger())), 500) << "finger";
        }
        if (tut().isReachArea()) {
            const auto box = area(tut().reachArea());
            EXPECT_GT(differingPixels(shot, bare, box), 2000) << "area";
            // the box keeps off the ground band and the wind gauge under it, yet holds the
            // point a landed raven is judged by (25 points above the ground level)
            EXPECT_LE(box.bottom(), kGroundBandTop) << "area";
            auto& wind = game->scoreLayer().windText();
            const auto caption = wind.transformationMatrixTo(nullptr).transformRect(wind.textBounds());
            EXPECT_LE(box.bottom(), caption.y) << "the area crosses the wind caption";
            if (box.y > 500) {
                EXPECT_GT(box.bottom(), GameConstants::GROUND_LEVEL - 25 + 20) << "area";
            }
        }
    }
};

TEST_F(TutorialRenders, TheTakeOffStep) {
    startTutorial();
    dismiss();
    dismiss();
    renderStep(3);
}

TEST_F(TutorialRenders, TheLandingStep) {
    startTutorial();
    jumpTo(11);
    dismiss();
    renderStep(12);
}

TEST_F(TutorialRenders, TheWalkingStepWithItsFoodAndBush) {
    startTutorial();
    jumpTo(14);
    game->ravenBody().setPosition({180, 640});
    dismiss();
    renderStep(15);
    EXPECT_TRUE(tut().arrow(1).visible());
}

TEST_F(TutorialRenders, TheTailwindStepWithItsBillboard) {
    startTutorial();
    jumpTo(23);
    dismiss();
    renderStep(24);
    EXPECT_TRUE(tut().arrow(1).visible());
}

}  // namespace
}  // namespace nimbrel

// Off-screen renders of the five sceneries and of a change between two of them, written to
// renders/ in the test's working folder (the build tree) for a look by eye. The stage colour
// is one no artwork uses, so any of it showing is a gap in the landscape.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/gfx/SdlRenderer.h"
#include "scenery/SceneryFixture.h"
#include "src/Data.h"
#include "src/layers/CloudLayer.h"

namespace nimbrel::testing {
namespace {

class SceneryRenders : public SceneryFixture {
  protected:
    static constexpr std::uint32_t GAP_COLOUR = 0xFF00FF;
    std::filesystem::path out = std::filesystem::current_path() / "renders";
    void SetUp() override {
        SceneryFixture::SetUp();
        std::filesystem::create_directories(out);
        bg->activate();
        bg->setSpeed(20);
        app->stage().setColor(GAP_COLOUR);
    }
    // Renders the stage to `name` and counts pixels of the stage colour.
    int renderGaps(const std::string& name) {
        engine::OffscreenRenderer renderer(1024, 768);
        app->stage().draw(renderer);
        renderer.savePng((out / name).string());
        const auto bitmap = renderer.snapshot();
        int gaps = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                const auto p = bitmap.pixel(x, y);
                if (p.r > 240 && p.g < 16 && p.b > 240) ++gaps;
            }
        return gaps;
    }
    // Display frames, so the clouds drift too; at speed 20 the scenery moves 8 points a frame.
    void scrollBy(double points) {
        for (double moved = 0; moved < points; moved += 8)
            app->stepFrame();
    }
    void wrapOnFrames(int times) {
        for (int frames = 0; times > 0 && frames < 100000; ++frames) {
            const double before = bg->bgLayer3().x();
            app->stepFrame();
            if (bg->bgLayer3().x() == 0 && before != 0) --times;
        }
        ASSERT_EQ(times, 0) << "the scenery never wrapped";
    }
};

TEST_F(SceneryRenders, EachOfTheFiveSceneriesLooksWholeWithItsBandsAndClouds) {
    data().layerChangeProb = 100;
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE("scenery " + std::to_string(kind));
        std::vector<std::string> weights(5, "0");
        weights[std::size_t(kind)] = "100";
        data().layer3Weights = weights;
        wrapOnFrames(2);  // both panoramas of the new kind
        ASSERT_EQ(bg->currentScenery(), kind);
        scrollBy(900);  // the bands part way along
        EXPECT_EQ(renderGaps("scenery-" + std::to_string(kind) + ".png"), 0);
    }
    EXPECT_FALSE(bg->cloudLayer().clouds().empty()) << "no cloud drifted in";
}

TEST_F(SceneryRenders, AChangeOfSceneryAndTheWrapPointsShowNoSeams) {
    data().layerChangeProb = 100;
    data().layer3Weights = {"0", "0", "100", "0", "0"};  // the city gives way to the forest
    wrapOnFrames(1);
    ASSERT_EQ(bg->patches().size(), 1u);
    scrollBy(1300);  // the patch and then the seam between the two panoramas come into view
    EXPECT_EQ(renderGaps("scenery-change.png"), 0);
    scrollBy(300);
    EXPECT_EQ(renderGaps("scenery-change-seam.png"), 0);
    // Just before and just after the bands wrap.
    for (int i = 0; i < 100000 && bg->bgLayer3().x() > -2048 + 8; ++i)
        app->stepFrame();
    EXPECT_EQ(renderGaps("scenery-before-wrap.png"), 0);
    wrapOnFrames(1);
    EXPECT_EQ(renderGaps("scenery-after-wrap.png"), 0);
}

}  // namespace
}  // namespace nimbrel::testing

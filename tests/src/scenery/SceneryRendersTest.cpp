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
    void scrollBy(double points) {
        // Unit frames at speed 10 move the scenery 7 points each.
        for (double moved = 0; moved < points; moved += 7)
            bg->frame(UNIT_FRAME_MS);
    }
};

TEST_F(SceneryRenders, EachOfTheFiveSceneriesLooksWholeWithItsBandsAndClouds) {
    Data::layerChangeProb = 100;
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE("scenery " + std::to_string(kind));
        std::vector<std::string> weights(5, "0");
        weights[std::size_t(kind)] = "100";
        Data::layer3Weights = weights;
        bg->setSpeed(10);
        wrapScenery(2);  // both panoramas of the new kind
        ASSERT_EQ(bg->currentScenery(), kind);
        scrollBy(900);  // a cloud or two in view, the bands part way along
        EXPECT_EQ(renderGaps("scenery-" + std::to_string(kind) + ".png"), 0);
    }
}

TEST_F(SceneryRenders, AChangeOfSceneryAndTheWrapPointsShowNoSeams) {
    Data::layerChangeProb = 100;
    Data::layer3Weights = {"0", "0", "100", "0", "0"};  // the city gives way to the forest
    bg->setSpeed(10);
    wrapScenery(1);
    ASSERT_EQ(bg->patches().size(), 1u);
    scrollBy(1300);  // the patch and then the seam between the two panoramas come into view
    EXPECT_EQ(renderGaps("scenery-change.png"), 0);
    scrollBy(300);
    EXPECT_EQ(renderGaps("scenery-change-seam.png"), 0);
    // Just before and just after the bands wrap.
    for (int i = 0; i < 100000 && bg->bgLayer3().x() > -2048 + 7; ++i)
        bg->frame(UNIT_FRAME_MS);
    EXPECT_EQ(renderGaps("scenery-before-wrap.png"), 0);
    wrapScenery(1);
    EXPECT_EQ(renderGaps("scenery-after-wrap.png"), 0);
}

}  // namespace
}  // namespace nimbrel::testing

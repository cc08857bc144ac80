// Off-screen renders of the in-game displays, written to renders/ in the test's working folder
// (the build tree) for a look by eye, with checks that the states differ where they should.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/SdlRenderer.h"
#include "engine/store/LocalStore.h"
#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/PlayerSettings.h"
#include "src/layers/ScoreLayer.h"
#include "src/screens/GameOver.h"
#include "src/screens/PauseScreen.h"

namespace nimbrel::testing {
namespace {

class DisplayRenders : public DisplayFixture {
  protected:
    static constexpr int kWidth = 1024, kHeight = 768;  // one pixel per stage point
    std::filesystem::path out = std::filesystem::current_path() / "renders";
    void SetUp() override {
        DisplayFixture::SetUp();
        engine::FontRegistry::instance().registerDirectory(Assets::directory() / "fonts");
        std::filesystem::create_directories(out);
        app->stage().setColor(0x8FB8D8);  // a sky behind the overlays
    }
    engine::Bitmap render(const std::string& name) {
        engine::OffscreenRenderer renderer(kWidth, kHeight);
        app->stage().draw(renderer);
        renderer.savePng((out / name).string());
        return renderer.snapshot();
    }
    // Pixels that differ clearly between two renders inside `area` (stage points).
    static int differingPixels(const engine::Bitmap& a, const engine::Bitmap& b, engine::Rect area) {
        const double s = double(kWidth) / 1024;
        int n = 0;
        for (int y = int(area.y * s); y < int((area.y + area.height) * s); ++y)
            for (int x = int(area.x * s); x < int((area.x + area.width) * s); ++x) {
                const auto p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++n;
            }
        return n;
    }
};

TEST_F(DisplayRenders, TheHudAtFullHalfAndEmptyEnergyWithAMultiplierOfThree) {
    auto hud = std::make_shared<ScoreLayer>(*context);
    hud->setY(-50);
    app->stage().addChild(hud);
    hud->setMultiplier(3);
    hud->setScoreLabel("SCORE:");
    hud->setScoreDistance(152.2);
    for (int i = 0; i < 30; ++i)
        hud->setEfficiency(616);
    EXPECT_EQ(hud->scoreText().text(), "SCORE:153x3");

    hud->updateData(data().maxEnergy);
    const auto full = render("hud-full.png");
    hud->updateData(data().maxEnergy / 2);
    const auto half = render("hud-half.png");
    hud->updateData(0);
    const auto empty = render("hud-empty.png");

    // The bar spans x 306..669 inside the layer, y 95..(95 + its height) − 50 on the stage.
    const engine::Rect leftHalf{310, 48, 170, 8}, rightHalf{500, 48, 160, 8};
    // The bar's art is scaled to its width, so only its extent is compared.
    EXPECT_GT(differingPixels(full, half, rightHalf), 150);
    EXPECT_LT(differingPixels(half, empty, rightHalf), 50);
    EXPECT_GT(differingPixels(half, empty, leftHalf), 150);
}

TEST_F(DisplayRenders, TheGameOverPanelInItsFinalStateWithTheBestScoreHeading) {
    auto panel = std::make_shared<GameOver>(*context);
    app->stage().addChild(panel);
    data().lmHighScore = data().currentHighScore = 500;
    panel->setMultiplier(3);
    panel->setScore(250);
    for (int i = 0; i < 2000 && panel->rolling(); ++i)
        app->stepFrame();
    ASSERT_FALSE(panel->rolling());
    EXPECT_TRUE(panel->highScoreHeading().visible());
    EXPECT_EQ(panel->scoreText().text(), "750");
    app->runFrames(10);  // let the burst show
    const auto shot = render("game-over-best.png");
    // The score digits are dark on the panel.
    int dark = 0;
    const double s = double(kWidth) / 1024;
    for (int y = int(400 * s); y < int(480 * s); ++y)
        for (int x = int(300 * s); x < int(600 * s); ++x)
            if (shot.pixel(x, y).r < 60 && shot.pixel(x, y).g < 60) ++dark;
    EXPECT_GT(dark, 500 * s * s);
}

TEST_F(DisplayRenders, ThePausedPanel) {
    const auto dir = std::filesystem::temp_directory_path() / "nimbrel-render-pause";
    std::filesystem::create_directories(dir);
    engine::LocalStore store(dir, "ravenHighScore");
    PlayerSettings settings(store, data());
    auto screen = std::make_shared<PauseScreen>(*context, settings);
    app->stage().addChild(screen);
    const auto playing = render("pause-playing.png");
    data().isMusicOn = false;
    screen->btnReset();
    screen->showResume();
    screen->show();
    const auto paused = render("pause-panel.png");
    EXPECT_GT(differingPixels(playing, paused, {0, 0, 1024, 768}), 10000);
    screen.reset();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbrel::testing

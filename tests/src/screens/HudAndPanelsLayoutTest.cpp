// What a player sees of the head-up display, the pause panel and the game-over panel,
// measured on their renders: the energy bar shows the colour its energy reaches, with a round
// end; no text touches another element; every text reads on what lies behind it; the panels
// are centred on what they hold and cover the whole screen.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/store/LocalStore.h"
#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/PlayerSettings.h"
#include "src/layers/ScoreLayer.h"
#include "src/screens/GameOver.h"
#include "src/screens/PauseScreen.h"
#include "support/ScreenChecks.h"

namespace nimbrel::testing {
namespace {

class HudAndPanels : public DisplayFixture {
  protected:
    StageRenders renders;
    std::unique_ptr<ScreenChecks> checks;

    void SetUp() override {
        DisplayFixture::SetUp();
        checks = std::make_unique<ScreenChecks>(renders, app->stage());
        app->stage().setColor(0x8FB8D8);  // a sky behind the overlays
    }
    engine::Rect ink(engine::DisplayObject& o) {
        const auto box = checks->inkBox(o);
        EXPECT_TRUE(box.has_value()) << "draws nothing";
        return box.value_or(engine::Rect{});
    }
    std::shared_ptr<ScoreLayer> hud() {
        auto h = std::make_shared<ScoreLayer>(*context);
        h->setY(-50);  // where the gameplay screen puts it
        app->stage().addChild(h);
        return h;
    }
    static int colourDistance(engine::Rgba8 a, engine::Rgba8 b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    static double centreX(const engine::Rect& r) { return r.x + r.width / 2; }
    static std::string describe(const engine::Rect& r) {
        return "x " + std::to_string(int(r.x)) + ".." + std::to_string(int(r.right())) + " y " +
               std::to_string(int(r.y)) + ".." + std::to_string(int(r.bottom()));
    }
};

TEST_F(HudAndPanels, TheEnergyBarEndsInTheColourItsEnergyReachesWithARoundEnd) {
    auto h = hud();
    h->updateData(0);
    const auto empty = renders.render(app->stage(), "");
    h->updateData(data().maxEnergy);
    const auto full = renders.render(app->stage(), "");
    // the bar's rows: where the full bar differs from the empty one
    int topRow = -1, bottomRow = -1;
    for (int y = 0; y < 120; ++y)
        if (colourDistance(full.pixel(int(ScoreLayer::BAR_X) + 30, y),
                           empty.pixel(int(ScoreLayer::BAR_X) + 30, y)) > 40) {
            if (topRow < 0) topRow = y;
            bottomRow = y;
        }
    ASSERT_GE(bottomRow - topRow, 6) << "no bar drawn";
    const int midRow = (topRow + bottomRow) / 2 + 2;  // below the pill's highlight
    const struct {
        int percent;
        const char* file;
    } levels[] = {{25, "hud-energy-25.png"}, {50, "hud-energy-50.png"}, {100, "hud-energy-100.png"}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.percent);
        h->updateData(data().maxEnergy * l.percent / 100);
        const auto shot = renders.render(app->stage(), l.file);
        const int end = int(ScoreLayer::BAR_X + std::ceil(ScoreLayer::BAR_WIDTH * l.percent / 100));
        // the last columns of the bar show the full bar's colours at the same place
        for (int x = end - 4; x < end - 1; ++x)
            EXPECT_LT(colourDistance(shot.pixel(x, midRow), full.pixel(x, midRow)), 40) << "x " << x;
        // the end is round: its last column is drawn in the middle but not at the top edge
        EXPECT_GT(colourDistance(shot.pixel(end - 1, midRow), empty.pixel(end - 1, midRow)), 40);
        EXPECT_LT(colourDistance(shot.pixel(end - 1, topRow), empty.pixel(end - 1, topRow)), 40);
        // nothing of the bar beyond its end
        EXPECT_LT(colourDistance(shot.pixel(end + 2, midRow), empty.pixel(end + 2, midRow)), 40);
    }
    // low energy ends in red, full energy in green
    h->updateData(data().maxEnergy / 4);
    const auto quarter = renders.render(app->stage(), "");
    const auto q = quarter.pixel(int(ScoreLayer::BAR_X + 88), midRow);
    const auto f = full.pixel(int(ScoreLayer::BAR_X + 360), midRow);
    EXPECT_GT(q.r, q.g + 40);
    EXPECT_GT(f.g, f.r + 40);
}

TEST_F(HudAndPanels, NoHudTextTouchesAnotherElementAndEveryTextReads) {
    auto h = hud();
    h->setMultiplier(3);
    h->setScoreDistance(15234.2);
    h->updateData(data().maxEnergy);
    for (int i = 0; i < 30; ++i)
        h->setEfficiency(616);
    renders.render(app->stage(), "hud-layout.png");
    std::vector<std::pair<std::string, engine::DisplayObject*>> parts;
    for (int i = 0; i < h->numChildren(); ++i) {
        auto* c = h->childAt(i);
        if (i == 0 || dynamic_cast<engine::ParticleSystem*>(c)) continue;  // the plate; effects
        parts.push_back({"element " + std::to_string(i), c});
    }
    std::vector<std::pair<std::string, engine::Rect>> boxes;
    for (auto& [name, o] : parts)
        if (const auto b = checks->inkBox(*o)) boxes.push_back({name, *b});
    ASSERT_GE(boxes.size(), 9u);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        auto* text = dynamic_cast<engine::TextField*>(parts[i].second);
        if (!text) continue;
        const auto mine = checks->inkBox(*text);
        ASSERT_TRUE(mine) << text->text();
        for (const auto& [name, box] : boxes) {
            if (box.x == mine->x && box.y == mine->y && box.width == mine->width) continue;
            // a plate the text stands on holds it whole
            if (box.x < mine->x && box.right() > mine->right() && box.y < mine->y &&
                box.bottom() > mine->bottom())
                continue;
            // a point of air between a text and its neighbours
            const engine::Rect grown{mine->x - 1, mine->y - 1, mine->width + 2, mine->height + 2};
            EXPECT_FALSE(overlaps(grown, box)) << "\"" << text->text() << "\" at " << describe(*mine)
                                               << " touches " << name << " at " << describe(box);
        }
    }
    for (engine::TextField* t : {&h->scoreText(), &h->energyText(), &h->windText()}) {
        const double c = checks->textContrast(*t);
        EXPECT_GE(c, requiredContrast(*t)) << t->text() << " reads at " << c << ":1";
    }
    // the glowing score line is black: it must read on the plate too
    h->glowScoreText();
    checks->refresh();
    const double glow = checks->textContrast(h->scoreText());
    EXPECT_GE(glow, requiredContrast(h->scoreText())) << "glowing score reads at " << glow << ":1";
    h->stopGlow();
}

TEST_F(HudAndPanels, ThePausePanelIsCentredAndCoversTheScreen) {
    const auto dir = std::filesystem::temp_directory_path() / "nimbrel-layout-pause";
    std::filesystem::create_directories(dir);
    {
        engine::LocalStore store(dir, "ravenHighScore");
        PlayerSettings settings(store, data());
        auto screen = std::make_shared<PauseScreen>(*context, settings);
        app->stage().addChild(screen);
        screen->btnReset();
        screen->showResume();
        screen->show();
        const auto shot = renders.render(app->stage(), "pause-layout.png");
        EXPECT_TRUE(undrawnEdges(shot).empty()) << ::testing::PrintToString(undrawnEdges(shot));
        const auto [l, r] = panelRun(checks->without(screen->restartButton()), 512, 260);
        const double panel = (l + r + 1) / 2.0;
        EXPECT_NEAR(centreX(ink(screen->restartButton())), panel, 4);
        EXPECT_NEAR(centreX(ink(screen->menuButton())), panel, 4);
        // each setting's row (icon, name and toggle) is centred too: the toggle ends as far
        // right of the middle as the row's first ink starts left of it
        const auto toggle = ink(screen->musicToggle());
        const auto row = checks->without(screen->musicToggle());
        const int y = int(toggle.y + toggle.height / 2);
        int first = l + 1;
        while (first < 512 && colourDistance(row.pixel(first, y), row.pixel(l + 1, y)) < 60)
            ++first;
        EXPECT_NEAR((first + toggle.right()) / 2, panel, 8);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(HudAndPanels, TheGameOverPanelHoldsItsScoreCloseUnderItsTitleAndKeepsTheMateIconStill) {
    auto panel = std::make_shared<GameOver>(*context);
    app->stage().addChild(panel);
    data().lmHighScore = data().currentHighScore = 500;
    panel->setMultiplier(3);
    panel->setScore(250);
    panel->setVisible(true);
    const auto start = panel->mateIcon().bounds(nullptr);
    // the icon keeps its place from the roll's start to the first mate step
    for (int i = 0; i < 2000 && !panel->mateStepPending(); ++i)
        app->stepFrame();
    ASSERT_TRUE(panel->mateStepPending());
    const auto shot = renders.render(app->stage(), "game-over-rolling.png");
    for (int i = 0; i < 2000 && panel->mateStepPending(); ++i)
        app->stepFrame();
    const auto afterStep = panel->mateIcon().bounds(nullptr);
    EXPECT_DOUBLE_EQ(afterStep.y, start.y);
    EXPECT_DOUBLE_EQ(afterStep.x, start.x);

    EXPECT_TRUE(undrawnEdges(shot).empty()) << ::testing::PrintToString(undrawnEdges(shot));
    checks->refresh();
    const auto title = ink(*panel->childAt(4));
    const auto heading =
        ink(panel->scoreHeading().visible() ? panel->scoreHeading() : panel->highScoreHeading());
    const auto score = ink(panel->scoreText());
    EXPECT_LT(heading.y - title.bottom(), 60) << "a gap between the title and the score";
    for (engine::DisplayObject* o : {static_cast<engine::DisplayObject*>(&panel->levelsButton()),
                                     static_cast<engine::DisplayObject*>(&panel->restartButton())})
        EXPECT_FALSE(overlaps(score, ink(*o)));
    const double c = checks->textContrast(panel->scoreText());
    EXPECT_GE(c, requiredContrast(panel->scoreText())) << c;
    // the two buttons stand as a pair under the title's middle
    const auto pair = ink(panel->levelsButton());
    const auto right = ink(panel->restartButton());
    EXPECT_NEAR((pair.x + right.right()) / 2, centreX(title), 6);
}

}  // namespace
}  // namespace nimbrel::testing

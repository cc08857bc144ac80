/*
 * Drives a game-over panel on a headless stage and checks how it counts up to score times
 * multiplier, and what its buttons ask for. Each test sets the best score, then the multiplier,
 * then the score, and steps frames while the panel reports that it is rolling. Sound requests are
 * read from the inherited log, while navigation requests are collected by a listener on the stage.
 * The tests cover the mate steps between counting stages, the choice of heading, and taps that cut
 * the roll short or follow it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/events/NavigationEvent.h"
#include "src/screens/GameOver.h"

namespace nimbrel::testing {
namespace {

using GC = GameConstants;

class GameOverPanel : public DisplayFixture {
  protected:
    std::shared_ptr<GameOver> panel;
    // Parameters of each screen change that reached the stage, in order of arrival.
    std::vector<NavigationEvent::Params> requests;
    int waitShown = 0;

    void SetUp() override {
        DisplayFixture::SetUp();
        panel = std::make_shared<GameOver>(*context);
        panel->setShowHighScoreWait([this] { ++waitShown; });
        app->stage().addChild(panel);
        app->stage().addEventListener(NavigationEvent::CHANGE_SCREEN, [this](engine::Event& e) {
            requests.push_back(e.as<NavigationEvent>()->params());
        });
    }
    void TearDown() override {
        panel.reset();
        DisplayFixture::TearDown();
    }
    // The end of a game: the best score from before it, then multiplier and score.
    void endGame(double best, std::int32_t multiplier, std::int32_t score) {
        // The best score goes in before setScore, because the heading is already chosen when
        // setScore returns.
        data().lmHighScore = best;
        data().currentHighScore = best;
        panel->setMultiplier(multiplier);
        panel->setScore(score);
        // Cleared last, so the log holds only what the roll and later taps request, not sounds
        // from setting up the panel or from an earlier game.
        soundCalls.clear();
    }
    // Runs frames until the roll ends (bounded); returns every score text shown on the way.
    std::vector<std::string> rollToTheEnd(int maxFrames = 2000) {
        std::vector<std::string> shown;
        for (int i = 0; i < maxFrames && panel->rolling(); ++i) {
            app->stepFrame();
            // Consecutive repeats are dropped, so a number that stays up for several frames is
            // listed once.
            if (shown.empty() || shown.back() != panel->scoreText().text())
                shown.push_back(panel->scoreText().text());
        }
        return shown;
    }
};

TEST_F(GameOverPanel, ScoreZeroWithoutMatesEndsOnTheFirstFrame) {
    endGame(100, 1, 0);
    EXPECT_FALSE(panel->multiplierText().visible());
    EXPECT_FALSE(panel->mateIcon().visible());
    app->stepFrame();
    EXPECT_FALSE(panel->rolling());
    EXPECT_EQ(panel->scoreText().text(), "0");
    EXPECT_TRUE(panel->scoreHeading().visible());
    EXPECT_FALSE(panel->highScoreHeading().visible());
}

// The text shows one less than the multiplier: 3 gives "x2", one step per mate. With nothing to
// count, the two steps of 500 ms make up the whole roll, and the 1100 ms limit leaves 100 ms for
// frame rounding.
TEST_F(GameOverPanel, ScoreZeroWithTwoMatesRunsTwoHalfSecondSteps) {
    endGame(100, 3, 0);
    EXPECT_EQ(panel->multiplierText().text(), "x2");
    const double start = app->clock().nowMs();
    rollToTheEnd();
    EXPECT_EQ(panel->scoreText().text(), "0");
    EXPECT_EQ(plays("RavenNest1"), 2);
    EXPECT_GE(app->clock().nowMs() - start, 1000);
    EXPECT_LT(app->clock().nowMs() - start, 1100);
    EXPECT_FALSE(panel->mateIcon().visible());
}

// With 250 and multiplier 3 the stages end at 250, 500 and 750, and a mate step follows each of
// the first two. The text reads "x2" up to 250, "x" up to 500, and is hidden by the end.
TEST_F(GameOverPanel, TheRollMultipliesStageByStageWithAMateStepBetween) {
    endGame(10000, 3, 250);
    std::vector<std::pair<std::string, std::string>> seen;  // score text, multiplier text (or "-")
    for (int i = 0; i < 2000 && panel->rolling(); ++i) {
        app->stepFrame();
        const std::string mult = panel->multiplierText().visible() ? panel->multiplierText().text() : "-";
        seen.emplace_back(panel->scoreText().text(), mult);
    }
    ASSERT_FALSE(panel->rolling());
    EXPECT_EQ(panel->scoreText().text(), "750");
    EXPECT_EQ(plays("RavenNest1"), 2);
    // Numbers shown while the multiplier read x2 stay within the first stage, those while it read
    // "x" within the second, and the count only rises.
    double last = -1;
    bool sawX2 = false, sawX = false;
    for (const auto& [text, mult] : seen) {
        const double n = std::stod(text);
        EXPECT_GE(n, last);
        last = n;
        if (mult == "x2") {
            EXPECT_FALSE(sawX);  // x2 comes first
            sawX2 = true;
            EXPECT_LE(n, 250);
        }
        if (mult == "x") {
            sawX = true;
            EXPECT_LE(n, 500);
        }
    }
    EXPECT_TRUE(sawX2);
    EXPECT_TRUE(sawX);
    EXPECT_EQ(seen.back().second, "-");  // both steps done: text and icon hidden
    EXPECT_TRUE(panel->scoreHeading().visible());
    EXPECT_EQ(plays("NewHighscore"), 0);
}

// The final product is compared, and strictly: 60 x 2 = 120 beats 100 and 119 but not an equal
// 120. A best of 0 or NaN counts as no earlier best.
TEST_F(GameOverPanel, TheHeadingMarksOnlyAScoreAboveAPreviousNonZeroBest) {
    struct Case {
        double best;
        std::int32_t multiplier, score;
        bool bestHeading;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{100, 2, 60, true}, Case{120, 2, 60, false}, Case{0, 1, 50, false},
                          Case{nan, 1, 50, false}, Case{119, 2, 60, true}}) {
        endGame(c.best, c.multiplier, c.score);
        // The heading is settled before the roll starts; the sound and the particles are checked
        // only once it has ended.
        EXPECT_EQ(panel->highScoreHeading().visible(), c.bestHeading) << c.best;
        EXPECT_EQ(panel->scoreHeading().visible(), !c.bestHeading) << c.best;
        rollToTheEnd();
        EXPECT_EQ(panel->scoreText().text(), std::to_string(c.score * c.multiplier));
        EXPECT_EQ(plays("NewHighscore"), c.bestHeading ? 1 : 0) << c.best;
        EXPECT_EQ(panel->highScoreParticle().isEmitting(), c.bestHeading) << c.best;
        // The burst is over within 600 ms, which also leaves the shared panel quiet for the next
        // case.
        runUntil(app->clock().nowMs() + 600);
        EXPECT_FALSE(panel->highScoreParticle().isEmitting());
    }
}

TEST_F(GameOverPanel, RestartDuringAMateStepCancelsIt) {
    endGame(1000, 2, 10);
    for (int i = 0; i < 500 && !panel->mateStepPending(); ++i)
        app->stepFrame();
    ASSERT_TRUE(panel->mateStepPending());
    // Drops the sound of the step under way, so a later RavenNest1 could only come from a step
    // that outlived the tap.
    soundCalls.clear();
    tap(panel->restartButton());
    EXPECT_FALSE(panel->mateStepPending());
    EXPECT_FALSE(panel->rolling());
    EXPECT_FALSE(panel->visible());
    EXPECT_EQ(panel->scoreText().text(), "20");
    EXPECT_FALSE(panel->mateIcon().visible());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, GC::RESTART_GAME);
    EXPECT_TRUE(requests[0].isGameOver);
    const auto clicks = played();
    ASSERT_EQ(clicks.size(), 1u);
    // Only the start of the name is compared, so any ending is accepted.
    EXPECT_EQ(clicks[0].rfind("BtnPress", 0), 0u) << clicks[0];

    // Three times the length of a mate step, enough for a surviving one to show itself.
    runUntil(app->clock().nowMs() + 1500);
    EXPECT_EQ(plays("RavenNest1"), 0);
    // The next game's panel shows its mate icon whole again.
    panel->setVisible(true);
    // The tap interrupted the step midway, so a new game has to restore the icon's alpha and
    // scale.
    endGame(1000, 2, 10);
    EXPECT_TRUE(panel->mateIcon().visible());
    EXPECT_EQ(panel->mateIcon().alpha(), 1);
    EXPECT_EQ(panel->mateIcon().scaleX(), 1);
}

TEST_F(GameOverPanel, LevelsDuringTheRollJumpsToTheFinalNumberAndLeavesForTheTitle) {
    endGame(1000, 1, 400);
    app->runFrames(5);
    ASSERT_TRUE(panel->rolling());
    soundCalls.clear();
    tap(panel->levelsButton());
    EXPECT_EQ(panel->scoreText().text(), "400");
    EXPECT_FALSE(panel->rolling());
    EXPECT_FALSE(isPlaying("Score"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, GC::TITLE_FROM_GAME);
    EXPECT_TRUE(requests[0].isGameOver);
    const auto clicks = played();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].rfind("Hit", 0), 0u) << clicks[0];
}

TEST_F(GameOverPanel, TouchingTheScoreOpensTheHighScores) {
    endGame(1000, 1, 40);
    rollToTheEnd();
    tap(panel->scoreText());
    EXPECT_FALSE(app->stage().touchable());
    EXPECT_EQ(waitShown, 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, GC::CHECK_HIGHSCORES);
}

// 30 x 2 = 60 beats the best of 10, so the silence covers the count, one mate step and the new
// best score.
TEST_F(GameOverPanel, TheRollIsSilentWithEffectsOff) {
    data().isSFXOn = false;
    endGame(10, 2, 30);
    rollToTheEnd();
    EXPECT_EQ(panel->scoreText().text(), "60");
    EXPECT_TRUE(played().empty());
}

}  // namespace
}  // namespace nimbrel::testing

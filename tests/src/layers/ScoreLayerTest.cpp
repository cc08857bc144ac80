/*
 * Drives the score layer through its setters and reads back what its child objects show: the
 * energy bar, the score line, the best-score effects, the efficiency gauge and the glow. The
 * fixture builds a new layer for each case, puts it on the stage and brings it to the state of a
 * game start, so a case begins with a known label, multiplier and needle position. Most checks
 * follow a setter directly, and frames run only where time matters. Order counts: the multiplier
 * must be set before the score that is to show it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/layers/ScoreLayer.h"

namespace nimbrel::testing {
namespace {

class ScoreHud : public DisplayFixture {
  protected:
    std::shared_ptr<ScoreLayer> hud;
    void SetUp() override {
        DisplayFixture::SetUp();
        hud = std::make_shared<ScoreLayer>(*context);
        hud->setY(-50);
        app->stage().addChild(hud);
        // What the gameplay screen does at every game start.
        hud->updateData(data().maxEnergy);
        hud->stopGlow();
        hud->stopEnergyEffect();
        hud->setMultiplier(1);
        hud->setScoreLabel("SCORE:");
        hud->setScoreDistance(0);
        hud->setPixelDistance(0);
        hud->setEfficiency(static_cast<std::int32_t>(GameConstants::EFFICIENCY_DISABLED));
        hud->setSpeed(0);
        // Drops whatever the setup calls logged, so a case sees only the sounds it causes itself.
        soundCalls.clear();
    }
    void TearDown() override {
        // Releases the layer before the base fixture goes down, the reverse of the order in SetUp.
        hud.reset();
        DisplayFixture::TearDown();
    }
};

TEST_F(ScoreHud, TheEnergyBarAndPercentageFollowTheEnergyWithoutAnUpperClamp) {
    struct Case {
        std::int32_t energy;
        double width;
        const char* text;
    };
    // The widths in the table hold only for this maximum: at 20000 the bar is 363 wide.
    ASSERT_EQ(data().maxEnergy, 20000);
    // Width and percentage are both rounded up: 10000 gives 181.5, so 182, and an energy of 1
    // still shows one point and 1%. Below zero both stop at zero, while 30000 runs on to 544.5, so
    // 545, and 150%. The particle sits at the bar's right end, which starts at 306.
    for (const Case& c : {Case{0, 0, "0%"}, Case{-300, 0, "0%"}, Case{20000, 363, "100%"},
                          Case{10000, 182, "50%"}, Case{1, 1, "1%"}, Case{30000, 545, "150%"}}) {
        hud->updateData(c.energy);
        EXPECT_NEAR(hud->energyBar().width(), c.width, 1e-9) << c.energy;
        EXPECT_EQ(hud->energyText().text(), c.text) << c.energy;
        EXPECT_NEAR(hud->energyParticle().x(), 306 + c.width, 1e-9) << c.energy;
    }
}

TEST_F(ScoreHud, TheScoreLineShowsTheMultiplierFromTwoOnAndTheMateIconWithIt) {
    struct Case {
        std::int32_t multiplier;
        const char* text;
        bool icon;
    };
    // The score is rounded up, 152.2 to 153, and is shown before multiplying. A multiplier of 0 is
    // displayed like 1, with no suffix and no icon.
    for (const Case& c : {Case{1, "SCORE:153", false}, Case{2, "SCORE:153x2", true},
                          Case{3, "SCORE:153x3", true}, Case{0, "SCORE:153", false}}) {
        hud->setMultiplier(c.multiplier);
        EXPECT_EQ(hud->mateIcon().visible(), c.icon) << c.multiplier;
        hud->setScoreDistance(152.2);
        EXPECT_EQ(hud->scoreText().text(), c.text) << c.multiplier;
    }
    // The multiplier alone leaves the old line until the next score.
    hud->setMultiplier(1);
    hud->setScoreDistance(10);
    hud->setMultiplier(4);
    EXPECT_EQ(hud->scoreText().text(), "SCORE:10");
    hud->setScoreDistance(10);
    EXPECT_EQ(hud->scoreText().text(), "SCORE:10x4");
}

TEST_F(ScoreHud, PassingTheBestScoreFiresOncePerGame) {
    // The product is what is compared with the best, here 50.5 times 2, so 101 against 100, while
    // the line shows the rounded score and the multiplier apart.
    data().currentHighScore = 100;
    hud->setMultiplier(2);
    hud->setScoreDistance(50);  // 100: equal, not greater
    EXPECT_EQ(hud->scoreLabel(), "SCORE:");
    hud->setScoreDistance(50.5);
    EXPECT_EQ(hud->scoreText().text(), "HIGHSCORE:51x2");
    // The stored best jumps to the largest 32-bit signed value, which keeps later scores of this
    // game from passing it again.
    EXPECT_EQ(data().currentHighScore, 2147483647.0);
    EXPECT_TRUE(hud->highScoreParticle().isEmitting());
    EXPECT_EQ(plays("NewHighscore"), 1);

    // With the first sound stopped, a count that stays at 1 cannot be put down to a sound still
    // playing.
    SoundManager::getInstance().stopSound("NewHighscore");
    hud->setScoreDistance(5000);
    EXPECT_EQ(plays("NewHighscore"), 1);
    EXPECT_EQ(hud->scoreText().text(), "HIGHSCORE:5000x2");
    runUntil(app->clock().nowMs() + 600);
    EXPECT_FALSE(hud->highScoreParticle().isEmitting());
}

TEST_F(ScoreHud, ABestOfZeroOrUnsetIsNeverPassed) {
    // NaN compares false with every number, and zero is a best that even a score of 1 does not
    // pass, so a player without a best gets no celebration.
    for (double best : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        data().currentHighScore = best;
        for (double score : {1.0, 1e6, 2e9})
            hud->setScoreDistance(score);
        EXPECT_EQ(hud->scoreLabel(), "SCORE:");
        EXPECT_FALSE(hud->highScoreParticle().isEmitting());
    }
    EXPECT_EQ(plays("NewHighscore"), 0);
}

TEST_F(ScoreHud, TheBestScoreSoundFollowsTheEffectsSetting) {
    data().isSFXOn = false;
    data().currentHighScore = 10;
    hud->setScoreDistance(11);
    EXPECT_EQ(hud->scoreLabel(), "HIGHSCORE:");
    EXPECT_EQ(plays("NewHighscore"), 0);
}

TEST_F(ScoreHud, ANegativeSpeedReadsZero) {
    for (double v : {-0.001, -250.0}) {
        hud->setSpeed(v);
        EXPECT_EQ(hud->speed(), 0);
    }
    hud->setSpeed(12.5);
    EXPECT_EQ(hud->speed(), 12.5);
    hud->setPixelDistance(-3);
    EXPECT_EQ(hud->pixelDistance(), -3);
}

TEST_F(ScoreHud, TheNeedleApproachesAReadingByAFifthPerAssignment) {
    // The game-start reset showed the inactive gauge with the needle at the left end.
    EXPECT_EQ(hud->gauge().currentFrame(), 1);
    EXPECT_EQ(hud->needle().x(), 560);
    // A fifth of the remaining way is covered each time: 560 + 50 / 5 is 570, then 570 + 40 / 5 is
    // 578. Sixty more calls leave about 0.00005 of the way, well inside the tolerance.
    hud->setEfficiency(610);
    EXPECT_EQ(hud->gauge().currentFrame(), 0);
    EXPECT_DOUBLE_EQ(hud->needle().x(), 570);
    hud->setEfficiency(610);
    EXPECT_DOUBLE_EQ(hud->needle().x(), 578);
    for (int i = 0; i < 60; ++i)
        hud->setEfficiency(610);
    EXPECT_NEAR(hud->needle().x(), 610, 1e-3);
    // No assignment: it stays.
    app->runFrames(10);
    EXPECT_NEAR(hud->needle().x(), 610, 1e-3);

    // From 5000 up the value means no reading, and the needle returns to the left end at once
    // instead of by a fifth.
    for (std::int32_t inactive : {5000, 5001, 100000}) {
        hud->setEfficiency(610);
        hud->setEfficiency(inactive);
        EXPECT_EQ(hud->gauge().currentFrame(), 1) << inactive;
        EXPECT_EQ(hud->needle().x(), 560) << inactive;
    }
    hud->setEfficiency(4999);
    EXPECT_EQ(hud->gauge().currentFrame(), 0);
    // 4999 is still a reading, and the needle's target is not clamped: one step takes it to
    // 1447.8.
    EXPECT_DOUBLE_EQ(hud->needle().x(), 560 - (560 - 4999) / 5.0);
}

TEST_F(ScoreHud, GlowStartsOnceKeepsOneScoreSoundAndStopGlowClearsIt) {
    hud->glowScoreText();
    EXPECT_EQ(hud->scoreText().color(), ScoreLayer::BLACK);
    EXPECT_TRUE(hud->scoreParticle().isEmitting());
    // Gives the emitter time to make particles, so that the later count of zero proves they were
    // cleared.
    app->runFrames(20);
    const int live = hud->scoreParticle().numParticles();
    ASSERT_GT(live, 0);
    hud->glowScoreText();
    EXPECT_TRUE(isPlaying("Score"));
    hud->stopGlow();
    EXPECT_EQ(hud->scoreText().color(), ScoreLayer::WHITE);
    EXPECT_EQ(hud->scoreText().fontSize(), 18);
    EXPECT_FALSE(hud->scoreParticle().isEmitting());
    EXPECT_EQ(hud->scoreParticle().numParticles(), 0);
    EXPECT_FALSE(isPlaying("Score"));
}

TEST_F(ScoreHud, TheEnergyEffectStopsEmittingButLetsParticlesFade) {
    hud->startEnergyEffect();
    app->runFrames(20);
    EXPECT_TRUE(hud->energyParticle().isEmitting());
    hud->stopEnergyEffect();
    EXPECT_FALSE(hud->energyParticle().isEmitting());
    // Unlike stopGlow, which empties its particle system, this leaves the live particles in place.
    EXPECT_GT(hud->energyParticle().numParticles(), 0);
}

TEST_F(ScoreHud, TheWindCaptionAndInitialTexts) {
    auto fresh = std::make_shared<ScoreLayer>(*context);
    // The first text carries x1, a form that setScoreDistance does not produce for a multiplier of
    // 1.
    EXPECT_EQ(fresh->scoreText().text(), "0x1");
    EXPECT_EQ(fresh->energyText().text(), "100%");
    EXPECT_EQ(fresh->windText().text(), "Wind");
    EXPECT_EQ(fresh->multiplier(), 1);
    EXPECT_EQ(fresh->scoreLabel(), "SCORE:");
    EXPECT_FALSE(fresh->mateIcon().visible());
}

}  // namespace
}  // namespace nimbrel::testing

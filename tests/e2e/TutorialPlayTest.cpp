// The human mode in the tutorial, on hand-made views: it reads a bubble before the touch that
// dismisses it (longer texts take longer, a novice reads slower than an expert), it aims only at
// the inputs a step lights, it walks to the food and waits while the raven eats, and it gives up
// after as many tries of one step as its patience allows.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "src/GameConstants.h"
#include "src/headless/HumanPlayer.h"
#include "src/headless/TutorialPilot.h"

namespace nimbrel {
namespace {

using GC = GameConstants;
constexpr double kFrameMs = 1000.0 / 60;

PilotView tutorialView(std::uint32_t step, bool bubble, std::uint32_t state = GC::TUTORIAL) {
    PilotView v;
    v.gameState = state;
    v.raven = {200, 300};
    v.speed = 5000;
    v.energy = v.maxEnergy = 10000;
    TutorialSight t;
    t.step = step;
    t.bubbleShown = bubble;
    t.bubble = {350, 300, 300, 200};
    t.words = 20;
    t.areaShown = !bubble;
    t.area = {640, 100, 200, 200};
    v.tutorial = t;
    return v;
}

// The input the controls read from a touch at `p` with the raven at `r` in flight (the side
// strips by their bands, the play area by the place relative to the raven).
std::string inputAt(engine::Point p, engine::Point r) {
    if (p.x > 885 || p.x < 131) {
        if (p.y > 665) return p.x < 131 ? "5" : "6";
        if (p.x < 131) return "1";
        return p.y < 220 ? "2" : p.y < 440 ? "3" : "4";
    }
    if (p.x < r.x) return "1";
    return p.y < r.y - 60 ? "2" : p.y > r.y + 60 ? "4" : "3";
}

// The time of the first press on the bubble after it appears at time 0, or nothing.
std::optional<double> dismissedAfter(Skill skill, int words, std::uint64_t seed) {
    HumanPlayer player(skill, seed);
    PilotView v = tutorialView(2, true);
    v.tutorial->words = words;
    for (double t = 0; t < 60000; t += kFrameMs) {
        v.nowMs = t;
        for (const PilotTouch& touch : player.decide(v))
            if (touch.phase == engine::TouchPhase::Began) {
                EXPECT_TRUE(v.tutorial->bubble.contains(touch.stage))
                    << touch.stage.x << "," << touch.stage.y;
                return t;
            }
    }
    return std::nullopt;
}

TEST(TutorialPlay, ABubbleIsReadBeforeTheTouchThatDismissesIt) {
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        const auto shortText = dismissedAfter(Skill::Average, 8, seed);
        const auto longText = dismissedAfter(Skill::Average, 40, seed);
        ASSERT_TRUE(shortText && longText);
        // Forty words at four a second take ten seconds, give or take the pace of the day.
        EXPECT_GT(*longText, 5000);
        EXPECT_GT(*longText, *shortText + 3000);
        const auto novice = dismissedAfter(Skill::Novice, 40, seed);
        const auto expert = dismissedAfter(Skill::Expert, 40, seed);
        ASSERT_TRUE(novice && expert);
        EXPECT_GT(*novice, *expert);
    }
}

TEST(TutorialPlay, TouchesOnlyTheInputsAStepLights) {
    struct Case {
        std::uint32_t step;
        std::uint32_t state;
        double ravenY;
        std::vector<int> lit;
    };
    const Case cases[] = {
        {4, GC::IDLE, 300, {2}},        // take off with the ascent input
        {4, GC::FLYING, 450, {2}},      // climb into the box with it
        {7, GC::FLYING, 450, {3}},      // level flaps only
        {13, GC::FLYING, 300, {1, 4}},  // landing: stall and descent
        {22, GC::FLYING, 500, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step));
        TutorialPilot pilot(traitsOf(Skill::Expert).habits);
        PilotView v = tutorialView(c.step, false, c.state);
        v.raven.y = c.ravenY;
        v.tutorial->lit = {};
        for (int n : c.lit)
            v.tutorial->lit[static_cast<std::size_t>(n - 1)] = true;
        if (c.step == 13) v.tutorial->area = {380, 548, 200, 124};
        int presses = 0;
        for (double t = 0; t < 3000; t += kFrameMs) {
            v.nowMs = t;
            for (const PilotTouch& touch : pilot.decide(v)) {
                if (touch.phase != engine::TouchPhase::Began) continue;
                ++presses;
                const std::string input = inputAt(touch.stage, v.raven);
                EXPECT_NE(std::find(c.lit.begin(), c.lit.end(), std::stoi(input)), c.lit.end())
                    << "pressed input " << input;
            }
        }
        EXPECT_GT(presses, 0);
    }
}

TEST(TutorialPlay, WalksToTheFoodThenWaitsWhileTheRavenEats) {
    TutorialPilot pilot;
    PilotView v = tutorialView(15, false, GC::GROUND);
    v.raven = {200, GC::GROUND_LEVEL};
    v.tutorial->area = {628, 548, 200, 124};
    v.tutorial->lit[4] = v.tutorial->lit[5] = true;
    v.nowMs = 0;
    const auto press = pilot.decide(v);
    ASSERT_EQ(press.size(), 1u);
    EXPECT_EQ(inputAt(press[0].stage, v.raven), "6");
    // Held while the box comes closer; lifted once the raven stands in it.
    v.nowMs = 500;
    EXPECT_TRUE(pilot.decide(v).empty());
    v.tutorial->area.x = 100;
    v.nowMs = 600;
    const auto lift = pilot.decide(v);
    ASSERT_EQ(lift.size(), 1u);
    EXPECT_EQ(lift[0].phase, engine::TouchPhase::Ended);

    PilotView eating = tutorialView(16, false, GC::GROUND);
    eating.tutorial->areaShown = false;
    for (double t = 0; t < 5000; t += kFrameMs) {
        eating.nowMs = t;
        EXPECT_TRUE(pilot.decide(eating).empty());
    }
}

TEST(TutorialPlay, GivesUpAfterAsManyTriesAsItsPatienceAllows) {
    const int patience = traitsOf(Skill::Novice).patienceTries;
    HumanPlayer player(Skill::Novice, 3);
    double t = 0;
    // Each try: the step's bubble is shown for a while, then the attempt runs and fails.
    const auto tryOnce = [&](std::uint32_t step) {
        for (int frame = 0; frame < 120; ++frame, t += kFrameMs) {
            PilotView v = tutorialView(step, frame < 60);
            v.nowMs = t;
            player.decide(v);
        }
    };
    tryOnce(12);
    for (int retry = 1; retry < patience; ++retry)
        tryOnce(13);
    EXPECT_FALSE(player.gaveUp());
    tryOnce(13);
    EXPECT_TRUE(player.gaveUp());
    player.reset();
    EXPECT_FALSE(player.gaveUp());
}

}  // namespace
}  // namespace nimbrel

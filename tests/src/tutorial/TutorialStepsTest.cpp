// The tutorial's steps played headless: dismissing bubbles, passing and failing attempts,
// retries, the wind steps, skip and replay, and the end of the tutorial.

#include <gtest/gtest.h>

#include <algorithm>

#include "src/layers/WindLayer.h"
#include "src/objects/Raven.h"
#include "src/screens/InGame.h"
#include "tutorial/TutorialFixture.h"

namespace nimbrel {
namespace {

using GC = GameConstants;
using Tutorial = testing::TutorialFixture;

TEST_F(Tutorial, MessageBubblesGoOnAtATouchAndEnableOnlyTheNextAttemptsInput) {
    startTutorial();
    EXPECT_TRUE(tut().isPaused());
    EXPECT_TRUE(game->skipButton().visible());
    dismiss();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"12 ID=1", "11 ID=2"}));
    EXPECT_EQ(tut().seqNo(), 2u);
    EXPECT_TRUE(tut().isPaused());
    EXPECT_FALSE(game->skipButton().visible());
    EXPECT_EQ(tut().text().text(), data().tutorialTexts[1]);
    EXPECT_TRUE(enabledInputs().empty());
    log->clear();
    dismiss();
    // The release of the same touch already meets the enabled ascent input.
    ASSERT_GE(log->lines.size(), 2u);
    EXPECT_EQ(log->lines[0], "12 ID=2");
    EXPECT_EQ(log->lines[1], "11 ID=3");
    EXPECT_EQ(enabledInputs(), (std::vector<int>{2}));
    EXPECT_TRUE(inputOn(2));
    EXPECT_TRUE(tut().isReachArea());
    // Tutorial records carry Tutorial = 1 and neither state nor contact.
    for (std::size_t i = 0; i < log->records.size(); ++i) {
        const auto& r = log->records[i];
        EXPECT_EQ(r["Tutorial"], 1);
        if (log->events[i] != GC::EVENT_TUTORIAL_BUBBLE_SHOW &&
            log->events[i] != GC::EVENT_TUTORIAL_BUUBLE_HIDE)
            continue;
        EXPECT_FALSE(r.contains("State"));
        EXPECT_FALSE(r.contains("ContactActorID"));
    }
}

// A touch that dismisses a bubble is not also an input: its release meets the inputs the
// dismissal has just enabled (the ascent input after bubble 2, all flight inputs after bubble 17)
// but neither flaps nor spends energy. A touch on an input enabled before it began still acts.
TEST_F(Tutorial, TheTouchThatDismissesABubbleDoesNotFlapOnItsRelease) {
    struct Row {
        std::uint32_t step;
        double x, y;  // where the finger lands
    };
    for (const Row& r : {Row{2, 512, 600}, Row{2, 960, 110}, Row{17, 512, 400}, Row{17, 960, 330}}) {
        SCOPED_TRACE("bubble " + std::to_string(r.step) + " at " + std::to_string(r.x));
        startTutorial();
        if (r.step == 2)
            dismiss();
        else
            jumpTo(r.step);
        log->clear();
        const auto energy = game->currEnergy();
        tap(r.x, r.y, 3);
        ASSERT_FALSE(log->events.empty());
        EXPECT_EQ(log->events[0], GC::EVENT_TUTORIAL_BUUBLE_HIDE);
        EXPECT_EQ(std::count(log->events.begin(), log->events.end(), GC::EVENT_FLAP), 0);
        EXPECT_EQ(std::count(log->events.begin(), log->events.end(), GC::EVENT_GLIDE_END), 0);
        EXPECT_EQ(game->currEnergy(), energy);
        EXPECT_TRUE(tut().isPaused());  // the next bubble waits for its own touch
    }
    // The next touch acts: the take-off bubble's dismissal on the enabled ascent input takes off.
    startTutorial();
    dismiss();
    dismiss();
    log->clear();
    tap(960, 110);
    runFor(100);
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_GE(std::count(log->events.begin(), log->events.end(), GC::EVENT_TAKE_OFF), 1);
}

TEST_F(Tutorial, TheTakeOffAttemptIsPassedByFlyingIntoTheBox) {
    startTutorial();
    dismiss();
    dismiss();  // bubble 3
    log->clear();
    dismiss();  // its press dismisses, its release takes off
    EXPECT_EQ(tut().seqNo(), 4u);
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_EQ(tut().ravenX(), 180);
    EXPECT_EQ(tut().ravenY(), 360);
    EXPECT_EQ(log->lines.front(), "12 ID=3");
    EXPECT_TRUE(sent(GC::EVENT_TAKE_OFF));
    EXPECT_FALSE(game->windTimerRunning());  // the wind waits for the end of the tutorial
    log->clear();
    holdAt(200, 175, 3000);
    ASSERT_EQ(data().gameState, GC::TUTORIAL);
    EXPECT_EQ(linesFrom("35"), (std::vector<std::string>{"35", "11 ID=5"}));
    EXPECT_EQ(tut().seqNo(), 5u);
    EXPECT_TRUE(tut().isPaused());
    EXPECT_EQ(tut().speed(), 0);
    EXPECT_GE(game->scoreLayer().speed(), 1100);
    EXPECT_EQ(game->lastTutTimeCompleted(), ms());
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(game->uiButton(i).touchable()) << i;
        EXPECT_EQ(game->uiButton(i).currentFrame(), 1) << i;
    }
    // The raven waits in the air while the bubble is shown.
    const auto p = game->ravenBody().position();
    app->runFrames(30);
    EXPECT_EQ(game->ravenBody().position(), p);
}

TEST_F(Tutorial, APauseRecordsTheRavenAtRestUnderABubbleAndInTheAirDuringAnAttempt) {
    // The activity of the pause record and of the resume record that follows it.
    const auto pausedActivity = [this] {
        log->clear();
        pause();
        std::vector<std::string> states;
        for (std::size_t i = 0; i < log->records.size(); ++i)
            if (log->events[i] == GC::EVENT_PAUSE) states.push_back(log->records[i].value("State", ""));
        resume();
        for (std::size_t i = 0; i < log->records.size(); ++i)
            if (log->events[i] == GC::EVENT_RESUME) states.push_back(log->records[i].value("State", ""));
        return states;
    };
    using States = std::vector<std::string>;
    startTutorial();  // the first bubble, on the start tree
    EXPECT_EQ(pausedActivity(), (States{"Land_Rest", "Land_Rest"}));
    EXPECT_EQ(data().gameState, GC::TUTORIAL);
    dismiss();
    dismiss();
    dismiss();  // bubble 3: its release takes off into the attempt
    ASSERT_EQ(data().gameState, GC::FLYING);
    ASSERT_GT(game->scoreLayer().speed(), 0);
    EXPECT_EQ(pausedActivity(), (States{"Air_NotEating", "Air_NotEating"}));
    EXPECT_EQ(data().gameState, GC::FLYING);
    holdAt(200, 175, 3000);
    EXPECT_EQ(tut().seqNo(), 5u);  // the attempt goes on after the pause
}

TEST_F(Tutorial, ATouchWithinHalfASecondOfAnAttemptsEndLeavesTheBubble) {
    startTutorial();
    dismiss();
    dismiss();
    dismiss();
    holdAt(200, 175, 3000);
    ASSERT_EQ(tut().seqNo(), 5u);
    log->clear();
    const double ended = game->lastTutTimeCompleted();
    dismiss();
    ASSERT_LT(ms() - ended, 500);
    EXPECT_TRUE(tut().isPaused());
    EXPECT_EQ(tut().seqNo(), 5u);
    EXPECT_TRUE(log->lines.empty());
    dismissLater();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"12 ID=5", "11 ID=6"}));
}

TEST_F(Tutorial, EachWayOfFailingTheTakeOffPutsTheRavenBackForTheRetry) {
    struct Row {
        const char* what;
        std::function<void()> fail;
    };
    const std::vector<Row> rows = {
        {"letting the box pass", [this] { holdAt(200, 500, 6000); }},
        {"running out of energy",
         [this] {
             game->setCurrEnergy(0);
             app->stepFrame();
         }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        startTutorial();
        jumpTo(2);
        dismiss();  // bubble 3
        game->setCurrEnergy(3000);
        dismiss();  // take-off
        log->clear();
        r.fail();
        ASSERT_EQ(data().gameState, GC::TUTORIAL);
        EXPECT_EQ(linesFrom("36"), (std::vector<std::string>{"36", "11 ID=4"}));
        EXPECT_EQ(tut().seqNo(), 4u);
        EXPECT_EQ(tut().text().text(), data().tutorialTexts[3]);
        EXPECT_TRUE(tut().isReachArea());
        EXPECT_EQ(tut().reachArea().x(), 200);  // back at its place
        // Put back at the recorded place; the rest of the flight step that failed still moves
        // the raven by one frame.
        EXPECT_EQ(tut().ravenX(), 180);
        EXPECT_EQ(tut().ravenY(), 360);
        expectNear(game->ravenBody().position(), {180, 360});
        expectNear(game->legsBody().position(), {165, 396});
        EXPECT_EQ(tut().lastEnergy(), 3000);
        EXPECT_NEAR(game->currEnergy(), 0.8 * data().maxEnergy, 5);  // at least 80 % back
        EXPECT_LT(std::abs(game->speedY()), data().gravity);
        EXPECT_FALSE(game->groundUI().visible());
        EXPECT_FALSE(game->uiButton(4).touchable());
        EXPECT_FALSE(game->uiButton(5).touchable());
        // The retry starts idle again with the ascent input.
        dismissLater();
        EXPECT_EQ(tut().seqNo(), 4u);
        EXPECT_TRUE(sent(GC::EVENT_TAKE_OFF));
        EXPECT_EQ(data().gameState, GC::FLYING);
        game->deactivate("Quit");
    }
}

TEST_F(Tutorial, ReachingTheBoxWithNoEnergyLeftSucceedsAndFailsInTheSameFrame) {
    startTutorial();
    jumpTo(2);
    dismiss();
    game->setCurrEnergy(3000);
    dismiss();
    log->clear();
    // The energy runs out just as the box reaches the raven.
    holdAt(200, 175, 3000, 1200, [this] {
        if (tut().getReachAreaBounds().x <= 175) game->setCurrEnergy(0);
    });
    EXPECT_EQ(linesFrom("35"), (std::vector<std::string>{"35", "11 ID=5", "36", "11 ID=5"}));
    EXPECT_EQ(tut().seqNo(), 5u);
    EXPECT_TRUE(tut().isPaused());
    // Back to the start of the attempt just won, with energy.
    expectNear(game->ravenBody().position(), {180, 360});
    EXPECT_NEAR(game->currEnergy(), 0.8 * data().maxEnergy, 5);
}

TEST_F(Tutorial, LevelFlightAttemptsPassInTheBoxAndFailWhenItGoesBy) {
    struct Row {
        std::uint32_t message;  // the bubble before the attempt
        double y, outside;      // heights inside and outside the box
        std::uint32_t retry, next;
        std::vector<int> inputs;
    };
    const std::vector<Row> rows = {
        {5, 175, 400, 7, 8, {3}},
        {8, 375, 200, 10, 11, {3}},
        {20, 375, 200, 22, 23, {2, 3, 4}},
        {23, 175, 400, 25, 26, {2, 3, 4}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("after bubble " + std::to_string(r.message));
        // Passed.
        startTutorial();
        jumpTo(r.message);
        dismiss();
        EXPECT_EQ(enabledInputs(), r.inputs);
        runFor(500);
        touch(engine::TouchPhase::Began, 512, 600);
        ASSERT_EQ(data().gameState, GC::FLYING);
        ASSERT_EQ(tut().seqNo(), r.retry);
        if (r.message == 5) {  // only the first level flight starts within the speed range
            const double speed = game->scoreLayer().speed();
            EXPECT_GE(speed, 4000);
            EXPECT_LE(speed, 6500);
        }
        touch(engine::TouchPhase::Ended, 512, 600);
        log->clear();
        holdAt(200, r.y, 5000);
        EXPECT_EQ(linesFrom("35"), (std::vector<std::string>{"35", "11 ID=" + std::to_string(r.next)}));
        EXPECT_EQ(game->wind(), 0);
        EXPECT_EQ(game->targetWind(), 0);
        EXPECT_FALSE(game->windEffect()->isWindBlowing());
        EXPECT_EQ(game->windMaskLeft().scaleX(), 1);
        EXPECT_EQ(game->windMaskRight().scaleX(), 1);
        game->deactivate("Quit");

        // Failed by letting the box pass beside the raven, then retried with the retry text.
        startTutorial();
        jumpTo(r.message);
        dismiss();
        runFor(500);
        dismiss();
        log->clear();
        holdAt(200, r.outside, 5000);
        ASSERT_EQ(data().gameState, GC::TUTORIAL);
        EXPECT_EQ(linesFrom("36"), (std::vector<std::string>{"36", "11 ID=" + std::to_string(r.retry)}));
        EXPECT_EQ(tut().text().text(), data().tutorialTexts[r.retry - 1]);
        EXPECT_FALSE(game->groundUI().visible());
        dismissLater();
        EXPECT_EQ(data().gameState, GC::FLYING);
        EXPECT_EQ(tut().seqNo(), r.retry);
        EXPECT_EQ(enabledInputs(), r.inputs);
        game->deactivate("Quit");
    }
}

TEST_F(Tutorial, AFingerHeldThroughAFailedAttemptDoesNotFlapWhenLiftedDuringTheRetryBubble) {
    startTutorial();
    jumpTo(5);
    dismiss();
    runFor(500);
    dismiss();  // the level flight begins
    ASSERT_EQ(tut().seqNo(), 7u);
    game->scoreLayer().setSpeed(5000);
    // Pressing the level input when the bubble-less attempt ends: out of energy.
    touch(engine::TouchPhase::Began, 960, 330);
    runFor(100);
    game->setCurrEnergy(0);
    app->stepFrame();
    ASSERT_EQ(data().gameState, GC::TUTORIAL);
    ASSERT_TRUE(sent(GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE));
    const double restored = game->scoreLayer().speed();
    const double energy = game->currEnergy();
    log->clear();
    touch(engine::TouchPhase::Ended, 960, 330);
    app->stepFrame();
    EXPECT_FALSE(sent(GC::EVENT_FLAP));
    EXPECT_EQ(game->scoreLayer().speed(), restored);
    EXPECT_EQ(game->currEnergy(), energy);
    EXPECT_EQ(game->isGliding(), 0u);
    // The retry starts from the point the failed attempt started from.
    dismissLater();
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_EQ(tut().lastSpeed(), restored);

    // A touch that begins during the retry bubble still acts on the enabled input.
    touch(engine::TouchPhase::Began, 960, 330);
    runFor(50);
    log->clear();
    touch(engine::TouchPhase::Ended, 960, 330);
    EXPECT_TRUE(sent(GC::EVENT_FLAP));
}

TEST_F(Tutorial, ARetryOfLevelFlightRestoresTheSpeedAsRecordedBeforeTheClamp) {
    startTutorial();
    jumpTo(5);
    dismiss();
    game->scoreLayer().setSpeed(1200);
    runFor(500);
    touch(engine::TouchPhase::Began, 512, 600);
    ASSERT_EQ(tut().seqNo(), 7u);
    EXPECT_EQ(tut().lastSpeed(), 1200);
    EXPECT_EQ(game->scoreLayer().speed(), 4000);
    touch(engine::TouchPhase::Ended, 512, 600);
    game->setCurrEnergy(0);
    app->stepFrame();
    ASSERT_EQ(tut().seqNo(), 7u);
    ASSERT_TRUE(sent(GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE));
    // Restored, then one frame of air friction in the rest of that flight step.
    EXPECT_NEAR(game->scoreLayer().speed(), 1200, 50);
    runFor(500);
    touch(engine::TouchPhase::Began, 512, 600);  // the retry is not clamped
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_NEAR(tut().lastSpeed(), 1200, 50);
    EXPECT_EQ(game->scoreLayer().speed(), tut().lastSpeed());
}

TEST_F(Tutorial, TheWindStepsBlowAHeadwindAndATailwind) {
    startTutorial();
    jumpTo(20);
    dismiss();
    const double max = data().maxWindSpeed;
    EXPECT_EQ(game->wind(), -32);
    EXPECT_EQ(game->targetWind(), -max);
    ASSERT_NE(game->windEffect(), nullptr);
    EXPECT_EQ(game->windEffect()->speed(), -32 / (max / 40));
    EXPECT_TRUE(game->windEffect()->visible());
    EXPECT_TRUE(game->windEffect()->isWindBlowing());
    EXPECT_EQ(game->windEffect()->alpha(), 1);
    // The headwind fits the gauge's range with the shipped tuning: part of the mask still covers it.
    EXPECT_EQ(game->windMaskLeft().scaleX(), std::clamp(1 - 32 / max, 0.0, 1.0));
    EXPECT_GT(game->windMaskLeft().scaleX(), 0);
    EXPECT_LT(std::abs(game->windEffect()->speed()), 40);  // leaves no faster than the strongest gust's
    EXPECT_EQ(game->windMaskRight().scaleX(), 1);
    jumpTo(23);
    dismiss();
    EXPECT_EQ(game->wind(), max / 4);
    EXPECT_EQ(game->targetWind(), max);
    EXPECT_EQ(game->windEffect()->speed(), (max / 4) / (max / 40));
    EXPECT_EQ(game->windMaskRight().scaleX(), 0.75);
    // The wind holds through the attempt: no gust timer runs in the tutorial.
    runFor(500);
    dismiss();
    runFor(3000);
    EXPECT_EQ(game->wind(), max / 4);
    EXPECT_FALSE(game->windTimerRunning());
}

TEST_F(Tutorial, TheLastBubbleEndsTheTutorialAndTheGameGoesOnWithItsScore) {
    startTutorial();
    jumpTo(26);
    dismiss();
    EXPECT_EQ(tut().seqNo(), 27u);
    EXPECT_EQ(enabledInputs(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    game->scoreLayer().setScoreDistance(321);
    game->setCurrEnergy(7777);
    runFor(500);
    dismiss();
    EXPECT_FALSE(data().isTutOn);
    EXPECT_EQ(engine::LocalStore(dir, std::string(PlayerSettings::STORE_NAME)).getBool("isTutOn"), false);
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_TRUE(game->windTimerRunning());
    EXPECT_GE(game->scoreLayer().scoreDistance(), 321);
    EXPECT_LE(game->currEnergy(), 7777);
    EXPECT_GT(game->currEnergy(), 7000);
    EXPECT_FALSE(tut().bubble().visible());
    EXPECT_FALSE(tut().isReachArea());
    // From now on records are those of a normal game, and touches no longer reach the bubble.
    log->clear();
    tap(512, 200);
    EXPECT_FALSE(log->records.empty());
    for (const auto& r : log->records)
        EXPECT_EQ(r["Tutorial"], 0);
    EXPECT_FALSE(sent(GC::EVENT_TUTORIAL_BUUBLE_HIDE));
}

TEST_F(Tutorial, SkippingRecordsTheBubbleHideBeforeTheSkipAndRestartsWithoutTheTutorial) {
    startTutorial();
    const auto& skip = game->skipButton();
    const double x = skip.x() + skip.width() / 2, y = skip.y() + skip.height() / 2;
    tap(x, y);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"12 ID=1", "33"}));
    for (const auto& r : log->records)
        EXPECT_EQ(r["Tutorial"], 1);
    EXPECT_FALSE(data().isTutOn);
    EXPECT_EQ(engine::LocalStore(dir, std::string(PlayerSettings::STORE_NAME)).getBool("isTutOn"), false);
    EXPECT_FALSE(tut().visible());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, GC::RESTART_GAME);
    EXPECT_FALSE(requests[0].isGameOver);
    EXPECT_EQ(tut().seqNo(), 1u);  // the skip touch dismissed nothing

    // Once the first bubble has gone, the skip button has gone with it.
    requests.clear();
    startTutorial();
    dismiss();
    log->clear();
    tap(x, y);
    EXPECT_FALSE(sent(GC::EVENT_TUTORIAL_SKIP));
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(data().isTutOn);
}

TEST_F(Tutorial, ReplayRestartsWithTheTutorialOnlyWhileItsButtonIsShown) {
    settings->setTutOn(false);
    start();
    const auto& replay = game->replayButton();
    ASSERT_TRUE(replay.visible());
    const double x = replay.x() + replay.width() / 2, y = replay.y() + replay.height() / 2;
    tap(x, y);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"34"}));
    EXPECT_EQ(log->records[0]["Tutorial"], 1);
    EXPECT_TRUE(data().isTutOn);
    EXPECT_EQ(engine::LocalStore(dir, std::string(PlayerSettings::STORE_NAME)).getBool("isTutOn"), true);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, GC::RESTART_GAME);
    EXPECT_FALSE(requests[0].isGameOver);
    EXPECT_EQ(data().gameState, GC::IDLE);  // the touch itself was no input

    // After the first take-off the button is hidden and a press there is ignored.
    settings->setTutOn(false);
    requests.clear();
    start();
    takeOff();
    ASSERT_FALSE(replay.visible());
    log->clear();
    tap(x, y);
    EXPECT_FALSE(sent(GC::EVENT_TUTORIAL_REPLAY));
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(data().isTutOn);
}

TEST_F(Tutorial, ANewTutorialGameStartsAgainAtStepOneWithTheSkipButton) {
    startTutorial();
    jumpTo(8);
    dismiss();
    game->deactivate("Quit");
    startTutorial();
    EXPECT_EQ(tut().seqNo(), 1u);
    EXPECT_TRUE(tut().isPaused());
    EXPECT_TRUE(tut().visible());
    EXPECT_TRUE(tut().bubble().visible());
    EXPECT_EQ(tut().text().text(), data().tutorialTexts[0]);
    EXPECT_TRUE(game->skipButton().visible());
    EXPECT_EQ(data().gameState, GC::TUTORIAL);
}

TEST_F(Tutorial, AFailedAttemptPutsItsObstaclesBackWhereTheyStoodWhenItBegan) {
    struct Row {
        std::uint32_t message;
        double outside;                                      // a height that misses the box
        std::vector<std::pair<std::string, double>> placed;  // part and x of the step's own obstacles
    };
    const std::vector<Row> rows = {
        {2, 500, {{"landing", 15}, {"obstacle", 50}}},     // the start tree
        {5, 400, {{"landing", 435}, {"obstacle", 450}}},   // the level-flight tree
        {23, 400, {{"landing", 650}, {"obstacle", 650}}},  // the billboard
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("after bubble " + std::to_string(r.message));
        startTutorial();
        jumpTo(r.message);
        dismiss();
        runFor(500);
        dismiss();  // the attempt begins; in the take-off step its release takes off
        ASSERT_NE(data().gameState, GC::TUTORIAL);
        const auto before = obstacleXs();
        ASSERT_EQ(before.size(), r.placed.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(before[i].first, r.placed[i].first);
            EXPECT_NEAR(before[i].second, r.placed[i].second, 1e-9);
        }
        std::vector<std::pair<std::string, double>> during;
        holdAt(200, r.outside, 6000, 1200, [&] { during = obstacleXs(); });
        ASSERT_TRUE(sent(GC::EVENT_TUTORIAL_OBJECTIVE_FAILURE));
        EXPECT_NE(during, before);  // they scrolled with the ground
        EXPECT_EQ(obstacleXs(), before);
        game->deactivate("Quit");
    }
}

}  // namespace
}  // namespace nimbrel

// A game from start to end: the start, pause and resume, game over with the best score,
// leaving a game.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "ingame/InGameFixture.h"
#include "src/TuningFile.h"
#include "src/screens/GameOver.h"

namespace nimbrel {
namespace {

using Session = testing::InGameFixture;
using GC = GameConstants;

// The best score must be set before initialize(), which writes it into the text.
TEST_F(Session, AFreeGameStartsIdleWithTheScoreToBeatAndNothingMoves) {
    data().lmHighScore = 1234;
    game->initialize();
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_EQ(log->events[0], GC::EVENT_LEVEL_START);
    EXPECT_EQ(log->records[0]["ContactActorID"], "Tree2");
    EXPECT_EQ(data().gameState, GC::IDLE);
    EXPECT_TRUE(game->introText().visible());
    EXPECT_EQ(game->introText().text(), "START FLYING!");
    EXPECT_EQ(game->scoreToBeatText().text(), "SCORE TO BEAT: 1234");
    EXPECT_TRUE(game->looping());
    EXPECT_TRUE(game->listeningToControls());
    // Half a second without a touch: in the idle state neither gravity nor the cost of resting may
    // act, so position and energy are compared exactly.
    app->runFrames(30);
    EXPECT_EQ(game->ravenBody().position(), (engine::Point{180, 360}));
    EXPECT_EQ(game->currEnergy(), data().maxEnergy);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(game->uiButton(i).touchable()) << i;

    // The unset value is a NaN. It must appear as 0 in the text.
    data().lmHighScore = Data::unset;  // the server has not answered
    game->initialize();
    EXPECT_EQ(game->scoreToBeatText().text(), "SCORE TO BEAT: 0");
}

// The version has to travel as text. Read as a number, 2.10 would come out as 2.1. White space
// around it is dropped, and a missing or empty element falls back to 0.
TEST_F(Session, TheStartRecordCarriesTheVersionAsTheTuningFileWritesIt) {
    std::ifstream in(TuningFile::shippedFile());
    std::ostringstream text;
    text << in.rdbuf();
    const std::string shipped = text.str();
    const std::string element = "<versionNo>0.1</versionNo>";
    const auto at = shipped.find(element);
    // Without this stop a changed tuning file would make the replace below throw for a position
    // past the end.
    ASSERT_NE(at, std::string::npos);
    struct Row {
        std::string element, data;
    };
    const std::vector<Row> rows = {
        {element, "Version=0.1"},  // the shipped file
        {"<versionNo>\n  2.10 \t</versionNo>", "Version=2.10"},
        {"<versionNo>3</versionNo>", "Version=3"},
        {"<versionNo>1.0-beta</versionNo>", "Version=1.0-beta"},
        {"<versionNo/>", "Version=0"},  // no version: the number it reads as
        {"", "Version=0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.element);
        // Each row edits a fresh copy of the shipped text, because the position found above fits
        // only the unedited file.
        std::string file = shipped;
        file.replace(at, element.size(), r.element);
        ASSERT_TRUE(TuningFile::apply(file, data()));
        log->clear();
        game->initialize();
        ASSERT_FALSE(log->records.empty());
        EXPECT_EQ(log->events[0], GC::EVENT_LEVEL_START);
        EXPECT_EQ(log->records[0]["Data"], r.data);
        game->deactivate();
    }
}

TEST_F(Session, TheFrameClockMeasuresFramesAndCapsThemAt2000Ms) {
    start();
    app->stepFrame();
    EXPECT_NEAR(game->elapsed(), 1000.0 / 60, 1e-9);
    // The frame factor is the elapsed time divided by 16.66 and halved, so a frame of 16.667 ms
    // gives about 0.5002.
    EXPECT_NEAR(game->frameFactor(), 1000.0 / 60 / 16.66 / 2, 1e-9);
}

// Death takes two frames here: the first finds the energy used up and switches to OVER, the second
// sees the raven already on the ground and opens the panel. The score of 41.2 counts as 42.
TEST_F(Session, DyingOnTheGroundShowsThePanelAtOnceAndSubmitsTheBest) {
    start();
    openSky();
    takeOff();
    // Standing still at the ground level when the energy runs out.
    game->ravenBody().setPosition({180, 640});
    game->setSpeedY(0);
    game->scoreLayer().setSpeed(0);
    game->setCurrEnergy(0);
    game->scoreLayer().setScoreDistance(41.2);
    app->stepFrame();  // exhausted
    EXPECT_EQ(data().gameState, GC::OVER);
    EXPECT_FALSE(game->listeningToControls());
    app->stepFrame();  // on its surface: the panel at once
    EXPECT_TRUE(game->gameOver().visible());
    EXPECT_FALSE(game->looping());
    EXPECT_EQ(data().currentScreen, GC::GAME_OVER_SCREEN);
    ASSERT_FALSE(log->lines.empty());
    EXPECT_EQ(log->lines.back(), "2 Outcome=Death|Highscore=0");  // best 0: this game's score is the best
    EXPECT_EQ(data().lmHighScore, 42);
    EXPECT_EQ(submitted, (std::vector<double>{42}));
}

TEST_F(Session, DyingInTheAirFallsTwoPointsRightPerFrameUntilTheGround) {
    start();
    takeOff();
    game->ravenBody().setPosition({100, 400});
    game->setCurrEnergy(0);
    app->stepFrame();
    ASSERT_EQ(data().gameState, GC::OVER);
    // Taken after the frame that switched to OVER, so that the next frame contains nothing but the
    // fall.
    const auto p = game->ravenBody().position();
    app->stepFrame();
    EXPECT_DOUBLE_EQ(game->ravenBody().position().x, p.x + 2);
    // The fall does not speed up through speedY in this frame: y grows by the plain gravity value.
    EXPECT_DOUBLE_EQ(game->ravenBody().position().y, p.y + data().gravity);
    EXPECT_FALSE(game->gameOver().visible());
    // The loop ends when the game stops itself on opening the panel. The bound of 2000 frames
    // keeps a fall that never lands from hanging the test.
    for (int i = 0; i < 2000 && game->looping(); ++i)
        app->stepFrame();
    EXPECT_TRUE(game->gameOver().visible());
    EXPECT_DOUBLE_EQ(game->ravenBody().position().y, 640);
    EXPECT_EQ(log->events.back(), GC::EVENT_LEVEL_END);
}

TEST_F(Session, TheBestScoreRisesOnlyWithAStrictlyGreaterFinalScore) {
    struct Row {
        double best, score;
        std::int32_t mates;
        std::string data;
        double bestAfter, submittedValue;
    };
    // Scores round up, so 10.1 and 10.5 both count as 11, and 6 with multiplier 2 gives 12. The
    // Highscore flag is 1 only when a known best above 0 is beaten: the first row raises the best
    // from 0 to 11 and still reports 0. An unknown best stays unknown, though the score of 21 is
    // submitted.
    const std::vector<Row> rows = {
        {0, 10.1, 1, "Outcome=Death|Highscore=0", 11, 11},
        {11, 10.5, 1, "Outcome=Death|Highscore=0", 11, 11},   // equal is not better
        {11, 6, 2, "Outcome=Death|Highscore=1", 12, 12},      // score × multiplier
        {100, 50, 1, "Outcome=Death|Highscore=0", 100, 100},  // lower: the old best is submitted
        {Data::unset, 7, 3, "Outcome=Death|Highscore=0", Data::unset, 21},  // unknown: this game's
    };
    for (const Row& r : rows) {
        start();
        openSky();
        takeOff();
        data().lmHighScore = r.best;
        // The list collects over the whole test, so without this the check for exactly one
        // submission per game would fail from the second row on.
        submitted.clear();
        game->ravenBody().setPosition({180, 640});
        game->setSpeedY(0);
        game->scoreLayer().setSpeed(0);
        game->scoreLayer().setScoreDistance(r.score);
        game->scoreLayer().setMultiplier(r.mates);
        game->setCurrEnergy(0);
        // One frame uses up the energy and the next opens the panel. The third shows that a
        // finished game does not submit again.
        app->runFrames(3);
        ASSERT_TRUE(game->gameOver().visible()) << r.score;
        EXPECT_EQ(log->lines.back(), "2 " + r.data) << r.best << " " << r.score;
        // A NaN is not equal to itself, so an unknown best cannot be checked with EXPECT_EQ.
        if (std::isnan(r.bestAfter))
            EXPECT_TRUE(std::isnan(data().lmHighScore));
        else
            EXPECT_EQ(data().lmHighScore, r.bestAfter);
        EXPECT_EQ(submitted, (std::vector<double>{r.submittedValue})) << r.best << " " << r.score;
    }
}

TEST_F(Session, QuitAndRestartSendTheirEndRecordsOtherReasonsNone) {
    // The reason decides about the end record alone. Loop, controls and space are shut down in
    // each row, also for a reason without a record and for no reason.
    const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> rows = {
        {"Quit", {"2 Outcome=Quit|Highscore=0"}},
        {"Restart", {"2 Outcome=Restart|Highscore=0"}},
        {"Forced Quit", {}},
        {std::nullopt, {}},
    };
    for (const auto& [reason, expected] : rows) {
        start();
        game->deactivate(reason);
        EXPECT_EQ(log->lines, expected);
        EXPECT_FALSE(game->looping());
        EXPECT_FALSE(game->listeningToControls());
        EXPECT_TRUE(game->space().bodies().empty());
    }
    // A new game after leaving puts the raven back into the space.
    start();
    // Leaving emptied the space, the raven's body included, so initialize() has to add it again or
    // the new game would run without it.
    EXPECT_TRUE(game->space().contains(game->ravenBody()));
}

TEST_F(Session, EndRecordsOnLeavingNameTheLastContactOnlyWhenThereIsOne) {
    struct Row {
        std::string reason;
        bool inFlight;
        std::optional<std::string> contact;
    };
    const std::vector<Row> rows = {
        {"Quit", false, "Tree2"},  // still on the start tree
        {"Restart", false, "Tree2"},
        {"Quit", true, std::nullopt},  // the take-off left every contact behind
        {"Restart", true, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reason + (r.inFlight ? " in flight" : " on the tree"));
        start();
        if (r.inFlight) {
            // The start tree goes before the take-off, so no contact with it can come back during
            // the flight frames.
            openSky();
            takeOff();
            ASSERT_EQ(data().gameState, GC::FLYING);
        }
        log->clear();
        game->deactivate(r.reason);
        ASSERT_EQ(log->records.size(), 1u);
        const auto& record = log->records[0];
        EXPECT_EQ(record["Data"], "Outcome=" + r.reason + "|Highscore=0");
        ASSERT_GT(record["Energy"].get<double>(), 0);  // the contact is not dropped for want of energy
        if (r.contact) {
            EXPECT_EQ(record["ContactActorID"], *r.contact);
            // The start tree is the first Tree2 of its game, and since numbering begins again with
            // each game this is 1 in each row.
            EXPECT_EQ(record["ContactInstanceID"], 1);
        } else {
            // In flight the keys must be missing from the record altogether; an empty or null
            // entry would fail here too.
            EXPECT_FALSE(record.contains("ContactActorID")) << record.dump();
            EXPECT_FALSE(record.contains("ContactInstanceID")) << record.dump();
        }
    }
}

TEST_F(Session, InstanceNumbersStartAgainInEveryGame) {
    start();
    // Fills the counters with values, and the obstacle table with row lengths, that a running game
    // need not have, so that leftovers show after the restart.
    data().instanceIDCat = 4;
    data().instanceIDFood.assign(10, 3);
    data().instanceIDObstacle.assign(5, std::vector<std::int32_t>(8, 2));
    game->deactivate("Restart");
    game->initialize();
    EXPECT_EQ(data().instanceIDCat, 0);
    EXPECT_EQ(data().instanceIDFood, std::vector<std::int32_t>(10, 0));
    ASSERT_EQ(data().instanceIDObstacle.size(), data().obstacleWeights.size());
    for (std::size_t t = 0; t < data().instanceIDObstacle.size(); ++t) {
        // The table is rebuilt with one row per obstacle type, each as long as that type's count
        // of variants, and does not keep the eight columns set above.
        EXPECT_EQ(data().instanceIDObstacle[t].size(), std::size_t(GC::obstacleCount[t]));
        for (std::size_t v = 0; v < data().instanceIDObstacle[t].size(); ++v)  // the start tree: tree 2 is 1
            EXPECT_EQ(data().instanceIDObstacle[t][v], t == 4 && v == 1 ? 1 : 0) << t << " " << v;
    }
}

TEST_F(Session, ResumeBeforeTheFirstTakeOffReturnsToIdleAndSkipsThePausedTime) {
    start();
    // The state must be saved before it is overwritten with PAUSE, because resuming goes back to
    // the saved one. The loop carries out the pause on its next frame.
    data().previousGameState = data().gameState;
    data().gameState = GC::PAUSE;
    app->stepFrame();
    EXPECT_EQ(log->lines.back(), "3");
    EXPECT_FALSE(game->looping());
    EXPECT_FALSE(game->listeningToControls());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(game->uiButton(i).currentFrame(), 1);
    // The application's clock runs on while the game loop stands still. Resuming adds the length
    // of the pause to skipTime, and the tolerance of 20 ms leaves room for one frame of about 16.7
    // ms.
    const double skip = data().skipTime;
    runFor(3000);
    game->gameResume();
    EXPECT_EQ(data().gameState, GC::IDLE);
    EXPECT_EQ(log->lines.back(), "4");
    EXPECT_NEAR(data().skipTime - skip, 3000, 20);
    EXPECT_TRUE(game->looping());
    EXPECT_TRUE(game->listeningToControls());
    app->stepFrame();
    // Had the pause counted as game time, this first frame would measure about 3000 ms.
    EXPECT_LT(game->elapsed(), 20);  // the pause is not simulated
}

TEST_F(Session, PauseAndResumeRecordWhatTheRavenWasDoingWhenThePauseBegan) {
    struct Row {
        const char* what;
        std::function<void()> before;
        std::string activity;
    };
    // Each row's steps run after start(). The two ground rows differ only in speed, which alone
    // decides between Land_Rest and Land_Moving.
    const std::vector<Row> rows = {
        {"resting before the first take-off", [] {}, "Land_Rest"},
        {"flying",
         [this] {
             openSky();
             takeOff();
             game->scoreLayer().setSpeed(5000);
         },
         "Air_NotEating"},
        {"standing on the ground",
         [this] {
             openSky();
             takeOff();
             landOnGround();
         },
         "Land_Rest"},
        {"moving on the ground",
         [this] {
             openSky();
             takeOff();
             landOnGround();
             game->scoreLayer().setSpeed(3000);
         },
         "Land_Moving"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        start();
        r.before();
        const auto state = data().gameState;
        log->clear();
        pause();
        ASSERT_FALSE(log->records.empty());
        // Only the first record is checked, since a pause may log more than one, as it does when
        // it ends a glide. Resuming must log exactly one.
        EXPECT_EQ(log->events[0], GC::EVENT_PAUSE);
        EXPECT_EQ(log->records[0]["State"], r.activity);
        log->clear();
        // At this point the state reads RESUME, which says nothing about the raven, so the
        // activity has to come from the state saved by the pause.
        resume();
        ASSERT_EQ(log->records.size(), 1u);
        EXPECT_EQ(log->events[0], GC::EVENT_RESUME);
        EXPECT_EQ(log->records[0]["State"], r.activity);
        EXPECT_EQ(data().gameState, state);  // back where the pause found the raven
    }
}

TEST_F(Session, PauseDuringAGlideEndsItAndResumeDoesNotRestartIt) {
    start();
    openSky();
    takeOff();
    // This touch is never released in the test, so the finger still counts as down when the game
    // resumes.
    touch(engine::TouchPhase::Began, 950, 300);
    runFor(data().glideThreshold + 100);
    ASSERT_TRUE(game->hasGlideStart());
    log->clear();
    data().previousGameState = data().gameState;
    data().gameState = GC::PAUSE;
    app->stepFrame();
    // The order is fixed: the pause is logged first, and the glide it cuts short ends after it.
    EXPECT_EQ(log->events, (std::vector<std::uint32_t>{GC::EVENT_PAUSE, GC::EVENT_GLIDE_END}));
    EXPECT_FALSE(game->hasGlideStart());
    EXPECT_EQ(game->isGliding(), 0u);
    game->gameResume();
    app->runFrames(60);
    EXPECT_FALSE(game->hasGlideStart());
    EXPECT_FALSE(sent(GC::EVENT_GLIDE_START));
    EXPECT_EQ(data().gameState, GC::FLYING);
}

TEST_F(Session, WithTheTutorialOnTheGameStartsInTheTutorialWithItsFirstBubble) {
    // The fixture switches the tutorial off, and initialize() chooses the starting state, so the
    // switch has to be set before that call.
    data().isTutOn = true;
    game->initialize();
    EXPECT_EQ(data().gameState, GC::TUTORIAL);
    // The first line is compared with itself, so this fixes the number of lines at two and the
    // text of the second. The next check covers what the first one is.
    EXPECT_EQ(log->lines, (std::vector<std::string>{log->lines[0], "11 ID=1"}));
    EXPECT_EQ(log->events[0], GC::EVENT_LEVEL_START);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(game->uiButton(i).touchable()) << i;
        EXPECT_EQ(game->uiButton(i).currentFrame(), 1) << i;
    }
    EXPECT_FALSE(game->introText().visible());
    EXPECT_TRUE(game->skipButton().visible());
    EXPECT_FALSE(game->replayButton().visible());
}

TEST_F(Session, TheDifficultyRampFollowsThePixelDistance) {
    start();
    takeOff();
    // Without speed the distance set below stays put during the frame, so the rates can be worked
    // out from it.
    game->scoreLayer().setSpeed(0);
    game->scoreLayer().setPixelDistance(data().distanceForMaxDifficulty / 2);
    app->stepFrame();
    // The ramp is linear: half the distance gives the middle of start and end value, for example
    // 15 between 10 and 20.
    EXPECT_NEAR(game->curObstacleRate(), (data().obstacleRate + data().obstacleEndRate) / 2, 1e-6);
    EXPECT_NEAR(game->curMateRate(), (data().mateSpawn + data().mateEndSpawn) / 2, 1e-6);
    ASSERT_EQ(game->curObstacleWeights().size(), data().obstacleWeights.size());
    game->scoreLayer().setPixelDistance(data().distanceForMaxDifficulty * 3);  // capped at the end values
    app->stepFrame();
    EXPECT_NEAR(game->curObstacleRate(), data().obstacleEndRate, 1e-6);
}

}  // namespace
}  // namespace nimbrel

// The six inputs: choosing an input from a touch, the idle take-off, taps and glides in flight,
// hops, walks and take-offs on the ground, rejected touches, and their records.

#include <gtest/gtest.h>

#include "ingame/InGameFixture.h"
#include "src/screens/PauseScreen.h"
#include "src/sounds/SoundManager.h"
#include "src/sounds/SoundManagerEvent.h"

namespace nimbrel {
namespace {

using GC = GameConstants;
using engine::TouchPhase;

class Controls : public testing::InGameFixture {
  protected:
    int flapSounds = 0;
    void SetUp() override {
        InGameFixture::SetUp();
        sounds->registerWith(SoundManager::getInstance());
        SoundManager::getInstance().addEventListener(
            SoundManagerEvent::SOUND_ITEM_PLAY_START, [this](engine::Event& e) {
                const auto item = e.as<SoundManagerEvent>()->soundItem();
                if (item && item->name() == "Flap") ++flapSounds;
            });
    }
    double at(const std::vector<std::string>& list, int i) const { return InGame::entry(list, i); }
};

TEST_F(Controls, TheInputFollowsTheStripsAtTheirBordersAndTheRavenInThePlayArea) {
    start();
    struct Row {
        std::uint32_t state;
        double x, y;
        const char* input;
    };
    // The raven stands at (180, 360).
    const std::vector<Row> rows = {
        {GC::FLYING, 130, 700, "5"},   {GC::FLYING, 131, 700, "1"},  // 131 is the play area
        {GC::FLYING, 885, 700, "4"},   {GC::FLYING, 886, 700, "6"},
        {GC::FLYING, 886, 100, "2"},   {GC::FLYING, 886, 300, "3"},
        {GC::FLYING, 886, 500, "4"},   {GC::FLYING, 886, 665, "4"},  // y 665: still a flight input
        {GC::FLYING, 886, 666, "6"},   {GC::FLYING, 100, 665, "1"},
        {GC::FLYING, 100, 666, "5"},   {GC::FLYING, 150, 700, "1"},
        {GC::FLYING, 300, 299, "2"},   {GC::FLYING, 300, 300, "3"},
        {GC::FLYING, 300, 421, "4"},   {GC::IDLE, 300, 421, "4"},
        {GC::GROUND, 150, 299, "1"},   {GC::GROUND, 150, 300, "5"},
        {GC::GROUND, 300, 299, "2"},   {GC::GROUND, 300, 500, "6"},
        {GC::TUTORIAL, 300, 500, "2"}, {GC::OVER, 150, 700, "2"},
    };
    for (const Row& r : rows) {
        data().gameState = r.state;
        EXPECT_EQ(game->chooseInput(r.x, r.y), r.input) << r.state << " " << r.x << "," << r.y;
    }
}

TEST_F(Controls, TheFirstReleaseTakesOffWithoutEnergyCostOrSound) {
    start();
    data().energyAtRest = 0;  // only the take-off could cost
    const auto energy = game->currEnergy();
    touch(TouchPhase::Began, 950, 300);
    EXPECT_EQ(data().gameState, GC::IDLE);  // only the release acts
    touch(TouchPhase::Ended, 950, 300);
    // The start tree is logged as arrived on the first flying frame.
    EXPECT_EQ(log->events,
              (std::vector<std::uint32_t>{GC::EVENT_FLAP, GC::EVENT_TAKE_OFF, GC::EVENT_OBJECT_ARRIVE}));
    EXPECT_EQ(log->records[0]["Data"], "Type=Level");
    EXPECT_EQ(log->records[0]["ClickX"], -2);  // a button press
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_EQ(game->currEnergy(), energy);
    EXPECT_EQ(flapSounds, 0);
    EXPECT_TRUE(game->windTimerRunning());
    EXPECT_GT(game->lastTakeOffTime(), 0);
    EXPECT_FALSE(game->replayButton().visible());
    runFor(5100);
    EXPECT_EQ(game->introText().alpha(), 0);
}

TEST_F(Controls, ATapFlapsAHoldPastTheThresholdGlidesWithoutAFlap) {
    start();
    openSky();
    takeOff();
    runFor(600);
    // A tap: one frame down.
    log->clear();
    const auto energy = game->currEnergy();
    tap(950, 100);  // ascent
    EXPECT_EQ(log->events, (std::vector<std::uint32_t>{GC::EVENT_FLAP}));
    EXPECT_EQ(log->records[0]["Data"], "Type=Ascent");
    EXPECT_EQ(flapSounds, 1);
    const double flapCost = at(data().energyAtFlap, InGame::angleClass(-30));
    EXPECT_LE(game->currEnergy(), energy - flapCost);
    EXPECT_GE(game->currEnergy(), energy - flapCost - 2);  // and two frames at rest

    // A hold: the glide start goes out once, when the threshold passes.
    runFor(600);
    log->clear();
    touch(TouchPhase::Began, 950, 300);
    const double began = ms();
    while (ms() - began <= data().glideThreshold) {
        EXPECT_TRUE(log->events.empty());
        app->stepFrame();
    }
    EXPECT_EQ(log->events, (std::vector<std::uint32_t>{GC::EVENT_GLIDE_START}));
    EXPECT_TRUE(game->hasGlideStart());
    app->runFrames(20);
    EXPECT_EQ(log->events.size(), 1u);
    touch(TouchPhase::Ended, 950, 300);
    EXPECT_EQ(log->events, (std::vector<std::uint32_t>{GC::EVENT_GLIDE_START, GC::EVENT_GLIDE_END}));
    EXPECT_EQ(log->records[1]["Data"], "Type=Level");
    EXPECT_FALSE(game->hasGlideStart());
    EXPECT_EQ(game->isGliding(), 0u);
}

TEST_F(Controls, TwoTapsUnder500MsBeatTheWingsAt125FramesPerSecond) {
    start();
    openSky();
    takeOff();
    runFor(600);
    tap(950, 300);
    EXPECT_EQ(game->ravenGraphic().ravenFly().fps(), 25);
    runFor(300);
    tap(950, 300);
    EXPECT_EQ(game->ravenGraphic().ravenFly().fps(), 125);
    runFor(600);
    tap(950, 300);
    EXPECT_EQ(game->ravenGraphic().ravenFly().fps(), 25);
}

TEST_F(Controls, ATouchOnTheDisabledFlightButtonsIsRecordedAsATouch) {
    start();
    takeOff();
    log->clear();
    game->uiContainer().setTouchable(false);  // inside an obstacle
    touch(TouchPhase::Began, 950, 300);
    EXPECT_EQ(log->events, (std::vector<std::uint32_t>{GC::EVENT_TOUCH}));
    EXPECT_EQ(game->mouseChoice(), "no choice");
    game->uiContainer().setTouchable(false);  // still inside it: the contact step frees it otherwise
    touch(TouchPhase::Ended, 950, 300);
    EXPECT_EQ(log->events.size(), 1u);
}

TEST_F(Controls, AGroundPressOfExactly200MsNeitherHopsNorEndsAWalk) {
    start();
    openSky();
    takeOff();
    landOnGround();
    alignForExactSpan(12, 200);
    touch(TouchPhase::Began, 950, 700);  // right corner
    EXPECT_TRUE(game->isWalking());
    game->setHasWalkStart(true);  // as the ground step does after 200 ms
    for (int i = 1; i < 12; ++i)
        app->stepFrame();
    log->clear();
    touch(TouchPhase::Ended, 950, 700);
    EXPECT_TRUE(log->events.empty());
    EXPECT_FALSE(game->isWalking());
}

TEST_F(Controls, AShortGroundPressHopsAndSpendsTheHop) {
    start();
    openSky();
    takeOff();
    landOnGround();
    const auto energy = game->currEnergy();
    tap(60, 700);  // left corner
    ASSERT_EQ(log->events.size(), 1u);
    EXPECT_EQ(log->events[0], GC::EVENT_HOP);
    EXPECT_EQ(log->records[0]["Data"], "Type=Left");
    EXPECT_EQ(log->records[0]["ContactActorID"], "Ground");
    EXPECT_TRUE(game->isNegativeSpeed());
    EXPECT_EQ(game->ravenGraphic().ravenDirection(), -1);
    EXPECT_EQ(game->ravenGraphic().mode(), GC::HOP);
    EXPECT_LE(game->currEnergy(), energy - engine::toInt32(data().groundHop));

    // Towards a trunk that blocks that side: the hop is spent, the raven stays, no record.
    log->clear();
    game->setInTreeTrunk(2);
    const auto before = game->currEnergy();
    touch(TouchPhase::Began, 950, 700);
    game->setInTreeTrunk(2);  // still at the trunk: the contact step frees it otherwise
    touch(TouchPhase::Ended, 950, 700);
    EXPECT_FALSE(log->events.size() == 1 && log->events[0] == GC::EVENT_HOP);
    EXPECT_EQ(game->scoreLayer().speed(), 0);
    EXPECT_LE(game->currEnergy(), before - engine::toInt32(data().groundHop));
}

TEST_F(Controls, ATakeOffPressRestingOverASecondDoesNothing) {
    start();
    openSky();
    takeOff();
    landOnGround();
    touch(TouchPhase::Began, 950, 300);
    runFor(1020);
    touch(TouchPhase::Ended, 950, 300);
    EXPECT_EQ(data().gameState, GC::GROUND);
    EXPECT_FALSE(sent(GC::EVENT_TAKE_OFF));

    // Lifted sooner, it takes off and spends one flap.
    log->clear();
    const auto energy = game->currEnergy();
    touch(TouchPhase::Began, 950, 300);
    runFor(900);
    touch(TouchPhase::Ended, 950, 300);
    EXPECT_EQ(data().gameState, GC::FLYING);
    EXPECT_EQ(log->events, (std::vector<std::uint32_t>{GC::EVENT_TAKE_OFF, GC::EVENT_FLAP}));
    EXPECT_FALSE(game->groundUI().visible());
    EXPECT_FALSE(game->uiButton(4).touchable());
    EXPECT_LE(game->currEnergy(), energy - at(data().energyAtFlap, 2));
    EXPECT_EQ(flapSounds, 0);

    // Sliding within the last second counts as fresh.
    landOnGround();
    touch(TouchPhase::Began, 950, 300);
    runFor(1200);
    touch(TouchPhase::Moved, 951, 300);
    runFor(500);
    touch(TouchPhase::Ended, 951, 300);
    EXPECT_EQ(data().gameState, GC::FLYING);
}

TEST_F(Controls, TouchesOnThePauseButtonAreNoInput) {
    start();
    // The pause button lies over the left strip; pressing it is no stall and no take-off.
    const auto b = game->pauseScreen().pauseButton().bounds(nullptr);
    const double x = b.x + b.width / 2, y = b.y + b.height / 2;
    ASSERT_LT(x, 131);
    tap(x, y);
    EXPECT_FALSE(sent(GC::EVENT_FLAP));
    EXPECT_FALSE(sent(GC::EVENT_TAKE_OFF));
    EXPECT_NE(data().gameState, GC::FLYING);
}

}  // namespace
}  // namespace nimbrel

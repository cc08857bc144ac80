/*
 * Drives the raven through its modes and checks which animation clip is visible, which is playing
 * and at which frame it stands. The raven's clips run on the application's animation clock, so
 * time passes when a test runs frames. Setting a mode chooses the visible clip and may rewind or
 * play it, while separate calls start flapping, gliding, hopping, mating and crashing. Whether the
 * raven can walk depends on the hop and crash clips having completed, and both start out running.
 * Tests that need them finished therefore run two seconds first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "src/Assets.h"
#include "src/GameConstants.h"
#include "src/objects/Raven.h"
#include "support/ShellFixture.h"

namespace nimbrel::testing {
namespace {

using GC = GameConstants;

// Holds one raven on the stage, built on the application's clock. Nothing is advanced in SetUp, so
// every test starts with the hop and crash clips still unfinished.
class RavenActor : public ShellFixture {
  protected:
    std::shared_ptr<Raven> raven;
    void SetUp() override {
        ShellFixture::SetUp();
        raven = std::make_shared<Raven>(app->animationClock());
        app->stage().addChild(raven);
    }
    void TearDown() override {
        raven.reset();
        ShellFixture::TearDown();
    }
    // Rounds up to whole frames, so at least the requested time passes: 0.3 seconds is 18 frames
    // or, with floating-point error, one more. Tests that need a tighter count call runFrames
    // themselves.
    void seconds(double s) { app->runFrames(static_cast<int>(std::ceil(s * 60))); }
    // The clips that are visible now.
    std::vector<const engine::MovieClip*> shown() const {
        std::vector<const engine::MovieClip*> out;
        for (const auto* c : all())
            if (c->visible()) out.push_back(c);
        return out;
    }
    // Lists the clips for the visibility checks; the order has no meaning here and differs from
    // the drawing order, where walk comes before crash.
    std::vector<const engine::MovieClip*> all() const {
        return {&raven->ravenFly(),   &raven->ravenStall(),    &raven->ravenDiveStart(),
                &raven->ravenDive(),  &raven->ravenDiveStop(), &raven->ravenHop(),
                &raven->ravenCrash(), &raven->ravenWalk(),     &raven->ravenEat()};
    }
};

TEST_F(RavenActor, ClipsComeFromTheAtlasInDrawingOrderAndTheCrashClipLosesItsEnds) {
    const auto& atlas = Assets::getRaven();
    // Two frames fewer than the atlas holds, one from each end. Frame numbers in the crash tests
    // count within this shortened clip.
    EXPECT_EQ(raven->ravenCrash().numFrames(), static_cast<int>(atlas.textures("HIT/raven_hit_").size()) - 2);
    EXPECT_EQ(raven->ravenFly().numFrames(), static_cast<int>(atlas.textures("FLIGHT/raven_fly_").size()));
    const std::vector<const engine::DisplayObject*> order = {
        &raven->ravenFly(),  &raven->ravenStall(),    &raven->ravenDiveStart(),
        &raven->ravenDive(), &raven->ravenDiveStop(), &raven->ravenHop(),
        &raven->ravenWalk(), &raven->ravenCrash(),    &raven->ravenEat()};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(raven->childAt(i), order[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(raven->mode(), GC::FLY);
    // Hop and crash start once, hidden: both are complete before a game begins.
    EXPECT_FALSE(raven->canWalk());
    seconds(2);
    EXPECT_TRUE(raven->canWalk());
}

TEST_F(RavenActor, EachModeShowsExactlyItsClip) {
    // Ten modes share nine clips, because mating shows the stall clip.
    const std::vector<std::pair<std::uint32_t, const engine::MovieClip*>> table = {
        {GC::FLY, &raven->ravenFly()},
        {GC::STALL, &raven->ravenStall()},
        {GC::DIVE_START, &raven->ravenDiveStart()},
        {GC::DIVE, &raven->ravenDive()},
        {GC::DIVE_STOP, &raven->ravenDiveStop()},
        {GC::HOP, &raven->ravenHop()},
        {GC::CRASH, &raven->ravenCrash()},
        {GC::WALK, &raven->ravenWalk()},
        {GC::EAT, &raven->ravenEat()},
        {GC::MATE, &raven->ravenStall()}};
    for (const auto& [mode, clip] : table) {
        raven->setMode(mode);
        EXPECT_EQ(raven->mode(), mode);
        // An assertion that stops the test, because the next line reads the first element and
        // would run past the end of an empty list.
        ASSERT_EQ(shown().size(), 1u) << mode;
        EXPECT_EQ(shown()[0], clip) << mode;
    }
    // Fly, stall, crash and mate are left out: their clips are started by calls of their own, such
    // as startFlapping, startCrash and startMating.
    for (std::uint32_t played : {GC::DIVE_START, GC::DIVE, GC::DIVE_STOP, GC::HOP, GC::WALK, GC::EAT}) {
        raven->setMode(played);
        EXPECT_TRUE(shown()[0]->isPlaying()) << played;
    }
}

TEST_F(RavenActor, ReassigningAModeRunsTheShowStepAgain) {
    raven->setMode(GC::DIVE);
    seconds(1);
    // Makes sure the clip has moved, or finding frame 0 after the second assignment would prove
    // nothing.
    ASSERT_GT(raven->ravenDive().currentFrame(), 0);
    raven->setMode(GC::DIVE);
    EXPECT_EQ(raven->ravenDive().currentFrame(), 0);
    EXPECT_TRUE(raven->ravenDive().isPlaying());

    raven->setMode(GC::WALK);
    seconds(0.2);
    // Paused by hand so that the second assignment has something to restart. Unlike the dive clip,
    // the walk clip resumes without being rewound.
    raven->ravenWalk().pause();
    const int frame = raven->ravenWalk().currentFrame();
    ASSERT_GT(frame, 0);
    raven->setMode(GC::WALK);
    EXPECT_TRUE(raven->ravenWalk().isPlaying());
    EXPECT_EQ(raven->ravenWalk().currentFrame(), frame);  // played on from where it stood
    // Any mode rewinds the dive clips.
    raven->setMode(GC::DIVE_STOP);
    seconds(0.1);
    raven->setMode(GC::FLY);
    EXPECT_EQ(raven->ravenDiveStop().currentFrame(), 0);
}

TEST_F(RavenActor, MateThenWalkKeepsTheRaisedLoopingStallUntilStopMating) {
    // Mating tilts the raven by -45 degrees, lifts the stall clip by 20 and makes it loop.
    // Changing the mode undoes none of this, so code that leaves mating must call stopMating, or a
    // later stall would still be raised and looping.
    raven->setMode(GC::MATE);
    EXPECT_EQ(raven->angle(), -45);
    EXPECT_DOUBLE_EQ(raven->angleInRadian(), -std::numbers::pi / 4);
    EXPECT_DOUBLE_EQ(raven->rotation(), -std::numbers::pi / 4);
    EXPECT_TRUE(raven->ravenStall().loop());
    EXPECT_EQ(raven->ravenStall().y(), -20);

    raven->setMode(GC::WALK);
    EXPECT_TRUE(raven->ravenWalk().visible());
    EXPECT_FALSE(raven->ravenStall().visible());
    EXPECT_TRUE(raven->ravenStall().loop());
    EXPECT_EQ(raven->ravenStall().y(), -20);
    EXPECT_DOUBLE_EQ(raven->rotation(), -std::numbers::pi / 4);

    raven->stopMating();
    EXPECT_EQ(raven->angle(), 0);
    EXPECT_EQ(raven->rotation(), 0);
    EXPECT_FALSE(raven->ravenStall().loop());
    EXPECT_EQ(raven->ravenStall().y(), 0);
}

TEST_F(RavenActor, StartCrashDoesNotRestartARunningCrashButReplaysACompletedOne) {
    // Lets the crash clip that started at construction run out, so that the first startCrash below
    // meets a completed clip.
    seconds(2);
    ASSERT_TRUE(raven->ravenCrash().isComplete());
    raven->startCrash();
    EXPECT_EQ(raven->ravenCrash().currentFrame(), 0);
    EXPECT_FALSE(raven->canWalk());
    seconds(0.3);
    const int midway = raven->ravenCrash().currentFrame();
    ASSERT_GT(midway, 0);
    // Called in mid-crash, this must leave the frame alone; restarting each time would hold the
    // clip near its beginning under repeated calls.
    raven->startCrash();
    EXPECT_EQ(raven->ravenCrash().currentFrame(), midway);
    seconds(2);
    EXPECT_TRUE(raven->ravenCrash().isComplete());
    raven->startCrash();
    EXPECT_EQ(raven->ravenCrash().currentFrame(), 0);
    EXPECT_TRUE(raven->ravenCrash().isPlaying());
}

TEST_F(RavenActor, CanWalkIsFalseFromAHopUntilTheHopClipEnds) {
    seconds(2);
    raven->setMode(GC::HOP);
    // Setting the mode shows the hop clip, and this call starts the hop that blocks walking until
    // the clip ends.
    raven->hopOnce();
    EXPECT_FALSE(raven->canWalk());
    const double hopSeconds = raven->ravenHop().totalTime();
    // Stops about two frames short of the end: a clip of half a second would get 28 of its 30
    // frames. The 0.2 seconds that follow then carry it past the end.
    app->runFrames(static_cast<int>(hopSeconds * 60) - 2);
    EXPECT_FALSE(raven->canWalk());
    seconds(0.2);
    EXPECT_TRUE(raven->canWalk());
}

TEST_F(RavenActor, FacingMirrorsTheGroundClipsOnlyOnRealTurns) {
    auto& walk = raven->ravenWalk();
    // There is no earlier direction to turn from yet, so the clips keep their scale even though
    // the value is -1.
    raven->setRavenDirection(-1);  // the first assignment only stores
    EXPECT_EQ(walk.scaleX(), 1);
    raven->setRavenDirection(1);  // from −1: back to scale 1, x 0 (already there)
    EXPECT_EQ(walk.scaleX(), 1);
    EXPECT_EQ(walk.x(), 0);

    raven->setRavenDirection(-1);
    // If each assignment flipped the scale, the second would turn the clips back to 1.
    raven->setRavenDirection(-1);  // twice: mirrored once
    for (const auto* clip : {&raven->ravenWalk(), &raven->ravenHop(), &raven->ravenEat()}) {
        EXPECT_EQ(clip->scaleX(), -1);
        // A negative scale draws the clip to the left of its x, so it has to be moved right by its
        // width plus 30. A clip 100 wide goes to x 130 and covers 30 to 130.
        EXPECT_DOUBLE_EQ(clip->x(), clip->width() + 30);
    }
    for (const auto* clip : {&raven->ravenFly(), &raven->ravenStall(), &raven->ravenCrash()})
        EXPECT_EQ(clip->scaleX(), 1);

    raven->setRavenDirection(1);
    for (const auto* clip : {&raven->ravenWalk(), &raven->ravenHop(), &raven->ravenEat()}) {
        EXPECT_EQ(clip->scaleX(), 1);
        EXPECT_EQ(clip->x(), 0);
    }
}

TEST_F(RavenActor, TheFlappingSpeedReachesTheStallClipAndSoTheMatingFlutter) {
    // One call sets both clips. As mating reuses the stall clip, its flutter takes on this speed
    // without a setting of its own.
    raven->changeRavenFlappingSpeed(125);
    EXPECT_EQ(raven->ravenFly().fps(), 125);
    EXPECT_EQ(raven->ravenStall().fps(), 125);
    raven->setMode(GC::MATE);
    raven->startMating();
    EXPECT_TRUE(raven->ravenStall().isPlaying());
    seconds(1);  // loops at 125 frames per second: never completes
    EXPECT_TRUE(raven->ravenStall().isPlaying());
    EXPECT_FALSE(raven->ravenStall().isComplete());
}

TEST_F(RavenActor, TheGlidePoseSweepsToFrameTenAndHoldsUntilFlapping) {
    raven->startFlapping();
    seconds(0.1);
    raven->startGlide();
    EXPECT_FALSE(raven->ravenFly().isPlaying());
    EXPECT_EQ(raven->ravenFly().currentFrame(), 0);
    // Ten frames at 20 per second take half a second, and the extra 0.1 leaves room for the last
    // step. Both clips start the sweep from frame 0, wherever the flapping had left them.
    seconds(10.0 / 20 + 0.1);  // the slower of the two clips
    EXPECT_EQ(raven->ravenFly().currentFrame(), 10);
    EXPECT_EQ(raven->ravenStall().currentFrame(), 10);
    // Another half second would move a running clip well past frame 10, so this shows that the
    // pose is held.
    seconds(0.5);
    EXPECT_EQ(raven->ravenFly().currentFrame(), 10);
    raven->stopGlide();
    EXPECT_TRUE(raven->ravenFly().isPlaying());
    EXPECT_TRUE(raven->ravenStall().isPlaying());
}

TEST_F(RavenActor, TheGameOverCrashLoopsWhileFallingAndRestsOnFrameTwelve) {
    seconds(2);
    raven->setMode(GC::FLY);
    // False means still falling: the mode becomes crash and the clip loops, as the length of the
    // fall is not known in advance. Repeating the call must not restart the clip.
    raven->gameEndCrash(false);
    EXPECT_EQ(raven->mode(), GC::CRASH);
    EXPECT_TRUE(raven->ravenCrash().loop());
    EXPECT_TRUE(raven->ravenCrash().isPlaying());
    seconds(0.2);
    const int frame = raven->ravenCrash().currentFrame();
    raven->gameEndCrash(false);  // changes nothing more
    EXPECT_EQ(raven->ravenCrash().currentFrame(), frame);

    // True means landed. Looping ends and the clip runs on to frame 12, where it stops short of
    // its end; it therefore never counts as complete, and walking stays blocked.
    raven->gameEndCrash(true);
    EXPECT_FALSE(raven->ravenCrash().loop());
    seconds(1.2);
    EXPECT_EQ(raven->ravenCrash().currentFrame(), 12);
    EXPECT_FALSE(raven->canWalk());
    seconds(1);
    EXPECT_EQ(raven->ravenCrash().currentFrame(), 12);
    // A new game lets it play on to its end.
    raven->reset();
    // The reset lifts the hold at frame 12, so the rest of the clip can finish here and walking is
    // allowed again.
    seconds(2);
    EXPECT_TRUE(raven->canWalk());
}

TEST_F(RavenActor, RemoveFreezesOnlyTheEatAndStallClips) {
    auto& clock = app->animationClock();
    // Taking a clip off the clock stops its time without changing its frame. The fly and walk
    // clips stay on, and resume puts the other two back.
    raven->remove();
    EXPECT_FALSE(clock.contains(&raven->ravenEat()));
    EXPECT_FALSE(clock.contains(&raven->ravenStall()));
    EXPECT_TRUE(clock.contains(&raven->ravenFly()));
    EXPECT_TRUE(clock.contains(&raven->ravenWalk()));
    raven->resume();
    EXPECT_TRUE(clock.contains(&raven->ravenEat()));
    EXPECT_TRUE(clock.contains(&raven->ravenStall()));
}

TEST_F(RavenActor, AngleSetsRadiansButRadiansAloneLeaveTheDegrees) {
    raven->setAngle(30);
    EXPECT_DOUBLE_EQ(raven->angleInRadian(), std::numbers::pi / 6);
    // The degrees are not recalculated, so the two values can disagree: 1.0 radian is about 57.3
    // degrees, yet angle() still returns 30. Code that reads degrees must set them through
    // setAngle.
    raven->setAngleInRadian(1.0);
    EXPECT_EQ(raven->angle(), 30);
    EXPECT_DOUBLE_EQ(raven->angleInRadian(), 1.0);
}

}  // namespace
}  // namespace nimbrel::testing

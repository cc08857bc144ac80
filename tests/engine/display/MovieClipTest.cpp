/*
 * Checks how a clip turns elapsed time into a frame, a texture and completion events. Time is fed
 * in by hand, either straight to the clip or through an animation clock, so every result follows
 * from the number of steps and the frame rate. The last test takes the clip off the clock and lets
 * a tween set its frames instead.
 */
#include <gtest/gtest.h>

#include "TestTextures.h"
#include "engine/anim/AnimationClock.h"
#include "engine/anim/Tween.h"
#include "engine/display/MovieClip.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 60.0;

std::shared_ptr<MovieClip> clip(int frames, double fps) {
    std::vector<Texture> t;
    // Each frame's texture is one unit wider than the one before, so the width tells which frame
    // is showing: frame 1 is 11 wide.
    for (int i = 0; i < frames; ++i)
        t.push_back(testing::solidTexture(10 + i, 10));
    return std::make_shared<MovieClip>(std::move(t), fps);
}

// Advances `c` by whole display frames.
void frames(Animatable& c, int n) {
    for (int i = 0; i < n; ++i)
        c.advanceTime(kFrame);
}

TEST(MovieClip, StepsFramesAtItsRateAndShowsTheirTextures) {
    auto c = clip(4, 10);  // 6 display frames per clip frame
    c->setLoop(false);
    frames(*c, 5);
    EXPECT_EQ(c->currentFrame(), 0);
    // The frame must change on exactly the sixth step, although 1/60 has no exact binary form and
    // the steps are summed.
    frames(*c, 1);
    EXPECT_EQ(c->currentFrame(), 1);
    EXPECT_DOUBLE_EQ(c->texture().width(), 11);
    // 18 steps make 0.3 s, the start of frame 3. That last frame still has its own 0.1 s to run,
    // so the clip is not complete yet.
    frames(*c, 12);
    EXPECT_EQ(c->currentFrame(), 3);
    EXPECT_FALSE(c->isComplete());
}

TEST(MovieClip, NonLoopingClipCompletesOnceAndRestsOnItsLastFrame) {
    auto c = clip(3, 30);
    c->setLoop(false);
    int completes = 0;
    c->addEventListener(Event::COMPLETE, [&](Event&) { ++completes; });
    frames(*c, 5);
    EXPECT_FALSE(c->isComplete());
    frames(*c, 1);  // 6 frames at 60 = 0.1 s = the clip's length
    EXPECT_TRUE(c->isComplete());
    EXPECT_EQ(c->currentFrame(), 2);
    // Neither more time nor play() may restart a finished clip or report its completion again;
    // only a change of frame does that below.
    frames(*c, 30);
    c->play();
    frames(*c, 30);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(c->currentFrame(), 2);

    // Rewinding makes it playable again; resting on the last frame by hand is not complete.
    c->setCurrentFrame(2);
    EXPECT_FALSE(c->isComplete());
    c->setCurrentFrame(0);
    frames(*c, 6);
    EXPECT_EQ(completes, 2);
}

TEST(MovieClip, LoopingClipWrapsAndReportsEachLap) {
    auto c = clip(3, 30);
    int completes = 0;
    c->addEventListener(Event::COMPLETE, [&](Event&) { ++completes; });
    frames(*c, 6);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(c->currentFrame(), 0);
    frames(*c, 2);
    EXPECT_EQ(c->currentFrame(), 1);
    // 20 steps in all, at 6 per lap, make three full laps with 2 steps over. A looping clip
    // reports each lap yet is not complete.
    frames(*c, 12);
    EXPECT_EQ(completes, 3);
    EXPECT_FALSE(c->isComplete());
}

TEST(MovieClip, PauseHoldsStopRewindsAndRateChangesKeepTheFrame) {
    auto c = clip(10, 20);
    frames(*c, 9);  // 0.15 s = frame 3
    EXPECT_EQ(c->currentFrame(), 3);
    c->pause();
    frames(*c, 30);
    EXPECT_EQ(c->currentFrame(), 3);
    EXPECT_FALSE(c->isPlaying());
    c->play();
    // The frame is kept, not the elapsed time: 0.15 s at the new rate would have jumped to frame
    // 6.
    c->setFps(40);
    EXPECT_EQ(c->currentFrame(), 3);
    c->advanceTime(0.05);  // two frames at the new rate
    EXPECT_EQ(c->currentFrame(), 5);
    c->stop();
    EXPECT_EQ(c->currentFrame(), 0);
    EXPECT_FALSE(c->isPlaying());
    EXPECT_THROW(clip(0, 10), std::invalid_argument);
}

TEST(MovieClip, OffTheClockItFreezesAndATweenCanSweepItsFrames) {
    AnimationClock clock;
    auto c = clip(15, 25);
    clock.add(c);
    frames(clock, 10);
    const int before = c->currentFrame();
    // Removal from the clock leaves the clip's playing state alone; it just gets no more time.
    clock.remove(c.get());
    frames(clock, 10);
    EXPECT_EQ(c->currentFrame(), before);

    // The glide pose: hold the clip and sweep frames 0 to 10 in 10 / fps seconds.
    c->pause();
    c->setCurrentFrame(0);
    // The sweep lasts 10 / 25 = 0.4 s, so 0.2 s is half way, frame 5. The next 0.25 s overshoots
    // the end, and the tween must stop at 10 and leave the clock.
    auto sweep = std::make_shared<Tween>(c.get(), 10.0 / c->fps());
    sweep->animate([&] { return double(c->currentFrame()); }, [&](double f) { c->setCurrentFrame(int(f)); },
                   10);
    clock.add(sweep);
    clock.advanceTime(0.2);
    EXPECT_EQ(c->currentFrame(), 5);
    clock.advanceTime(0.25);
    EXPECT_EQ(c->currentFrame(), 10);
    EXPECT_FALSE(clock.contains(sweep.get()));
    frames(clock, 30);
    EXPECT_EQ(c->currentFrame(), 10);
}

}  // namespace
}  // namespace engine

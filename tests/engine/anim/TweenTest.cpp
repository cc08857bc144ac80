/*
 * Checks the easing curves and the way an AnimationClock drives tweens and delayed calls. Apart
 * from the curve test, each test makes its own clock, adds animations to it and moves time by hand
 * with advanceTime, so the expected values can be worked out on paper. An animation that has
 * finished leaves the clock, which is why several tests end by looking at the clock's size or
 * contents. Lambdas capture the tests' counters by reference and record what fired.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/AnimationClock.h"
#include "engine/anim/DelayedCall.h"
#include "engine/anim/Tween.h"
#include "engine/display/Quad.h"

namespace engine {
namespace {

TEST(Transitions, EndpointsAndShapes) {
    // Back and elastic curves may leave the range 0 to 1 on the way, but each curve here still has
    // to start at 0 and end at 1, or an animation would jump at its ends.
    for (Transition t : {Transition::Linear, Transition::EaseIn, Transition::EaseOut, Transition::EaseInOut,
                         Transition::EaseInBack, Transition::EaseOutBack, Transition::EaseInOutBack,
                         Transition::EaseOutBounce, Transition::EaseOutElastic}) {
        EXPECT_NEAR(ease(t, 0), 0, 1e-9) << int(t);
        EXPECT_NEAR(ease(t, 1), 1, 1e-9) << int(t);
    }
    EXPECT_DOUBLE_EQ(ease(Transition::Linear, 0.25), 0.25);
    EXPECT_GT(ease(Transition::EaseOut, 0.25), 0.25);  // fast start
    EXPECT_LT(ease(Transition::EaseIn, 0.25), 0.25);   // slow start
    EXPECT_DOUBLE_EQ(ease(Transition::EaseInOut, 0.5), 0.5);
    EXPECT_GT(ease(Transition::EaseOutBack, 0.8), 1.0);  // overshoots
}

TEST(Tween, MovesFromTheValueAtStartToTheTargetAfterItsDelay) {
    AnimationClock clock;
    auto q = std::make_shared<Quad>(10, 10);
    q->setPosition(0, 100);
    auto t = std::make_shared<Tween>(q.get(), 1.0);
    // The start value is not read here but when the delay has passed, which the setX below relies
    // on.
    t->moveTo(q, 100, 0).setDelay(0.5);
    int completes = 0;
    t->onComplete([&] { ++completes; });
    clock.add(t);
    clock.advanceTime(0.4);
    EXPECT_DOUBLE_EQ(q->x(), 0);
    q->setX(20);  // changed during the delay: the tween starts from here
    // The clock is now at 0.75 s, of which 0.5 s was delay, so the tween is a quarter through: x
    // goes from 20 to 40 and y from 100 to 75.
    clock.advanceTime(0.35);
    EXPECT_NEAR(q->x(), 20 + 80 * 0.25, 1e-9);
    EXPECT_NEAR(q->y(), 75, 1e-9);
    // A step far past the end lands exactly on the targets, completes once and takes the tween out
    // of the clock.
    clock.advanceTime(2.0);
    EXPECT_DOUBLE_EQ(q->x(), 100);
    EXPECT_DOUBLE_EQ(q->y(), 0);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(clock.contains(t.get()));
}

TEST(Tween, EaseOutFadeFollowsTheCurve) {
    AnimationClock clock;
    auto q = std::make_shared<Quad>(10, 10);
    auto t = std::make_shared<Tween>(q.get(), 2.0, Transition::EaseOut);
    t->fadeTo(q, 0);
    clock.add(t);
    // 0.5 s of 2 s is a progress of 0.25, and the alpha falls from 1 by the eased share of that.
    clock.advanceTime(0.5);
    EXPECT_NEAR(q->alpha(), 1 - ease(Transition::EaseOut, 0.25), 1e-9);
}

TEST(Tween, RepeatsWithReverseGoBackAndForth) {
    AnimationClock clock;
    double v = 0;
    auto t = std::make_shared<Tween>(&v, 1.0);
    // Four runs of 1 s, the second and fourth going backwards, so the value ends at 0 and not at
    // 10. The steps below add up to exactly 4 s.
    t->animate([&] { return v; }, [&](double x) { v = x; }, 10).setRepeatCount(4).setReverse(true);
    int repeats = 0, completes = 0;
    t->onRepeat([&] { ++repeats; }).onComplete([&] { ++completes; });
    clock.add(t);
    const std::vector<std::pair<double, double>> expected = {{0.5, 5}, {0.5, 10}, {0.25, 7.5}, {0.75, 0},
                                                             {0.5, 5}, {0.5, 10}, {0.5, 5},    {0.5, 0}};
    for (const auto& [dt, value] : expected) {
        clock.advanceTime(dt);
        EXPECT_NEAR(v, value, 1e-9);
    }
    // A repeat is reported between runs, so four runs give three repeats, and the last end is
    // reported as the completion.
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(clock.size(), 0u);
}

TEST(Tween, EndlessRepeatAndRemovalByTarget) {
    AnimationClock clock;
    auto finger = std::make_shared<Quad>(10, 10);
    auto loop = std::make_shared<Tween>(finger.get(), 0.5);
    loop->moveTo(finger, 20, 30).setRepeatCount(0).setReverse(true);
    clock.add(loop);
    // A repeat count of 0 means endless: 10 s is twenty runs of 0.5 s and the tween is still
    // there.
    for (int i = 0; i < 100; ++i)
        clock.advanceTime(0.1);
    EXPECT_TRUE(clock.containsTweens(finger.get()));
    clock.removeTweens(finger.get());
    EXPECT_FALSE(clock.containsTweens(finger.get()));
    const double x = finger->x();
    clock.advanceTime(0.2);
    EXPECT_EQ(finger->x(), x);
}

TEST(Tween, TargetThatGoesAwayEndsQuietly) {
    AnimationClock clock;
    auto q = std::make_shared<Quad>(10, 10);
    auto t = std::make_shared<Tween>(q.get(), 1.0);
    t->scaleTo(q, 2);
    clock.add(t);
    clock.advanceTime(0.5);
    // The test lets go of its quad halfway. The next step, past the tween's 1 s, must still bring
    // it to completion.
    q.reset();
    clock.advanceTime(1.0);
    EXPECT_TRUE(t->isComplete());
}

TEST(DelayedCall, FiresAfterItsDelayRepeatsAndCanBeCancelled) {
    AnimationClock clock;
    int once = 0, thrice = 0, cancelled = 0;
    clock.delayCall([&] { ++once; }, 0.5);
    auto rep = clock.delayCall([&] { ++thrice; }, 0.2);
    rep->setRepeatCount(3);
    auto gone = clock.delayCall([&] { ++cancelled; }, 0.3);
    // At 0.25 s the 0.2 s call has fired once and the 0.3 s call is not yet due, so removing it
    // now must keep it from ever firing.
    clock.advanceTime(0.25);
    clock.remove(gone.get());
    for (int i = 0; i < 20; ++i)
        clock.advanceTime(0.1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(thrice, 3);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(clock.size(), 0u);
}

TEST(AnimationClock, ChangesDuringAStepTakeEffectSafely) {
    AnimationClock clock;
    int aSteps = 0, bSteps = 0;
    // Declared before a, because a's callback refers to b, which is only assigned afterwards.
    std::shared_ptr<DelayedCall> b;
    auto a = clock.delayCall(
        [&] {
            ++aSteps;
            clock.remove(b.get());  // removed before its turn in this step: not advanced
            clock.delayCall([&] { ++bSteps; }, 0);
        },
        0);
    b = clock.delayCall([&] { ++bSteps; }, 0);
    clock.advanceTime(0.1);
    EXPECT_EQ(aSteps, 1);
    EXPECT_EQ(bSteps, 0);  // the one added during the step waits for the next
    // The call added by a's callback has no delay left to wait, so it fires in this second step.
    clock.advanceTime(0.1);
    EXPECT_EQ(bSteps, 1);
}

}  // namespace
}  // namespace engine

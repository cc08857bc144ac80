/*
 * Tests one-shot timers on a queue driven by a manual clock. Time moves only through
 * clock.advance, and callbacks run only inside queue.fireDue, which returns how many it fired.
 * That split lets a test make several timers due at once and then check the order, cancellation
 * and re-entrance of a single pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Clock.h"
#include "engine/app/Timer.h"

namespace engine {
namespace {

struct TimerFixture : ::testing::Test {
    ManualClock clock;
    // Declared after the clock it refers to, so it is built after it and destroyed before it.
    TimerQueue queue{clock};
    std::vector<std::string> fired;
    std::function<void()> log(std::string name) {
        // The name is captured by value because the parameter is gone by the time the timer fires.
        return [this, name] { fired.push_back(name); };
    }
};

TEST_F(TimerFixture, FiresInDueOrderAndTiesInStartOrder) {
    Timer late(queue, 300, log("late"));
    Timer early(queue, 100, log("early"));
    Timer tieA(queue, 200, log("tieA"));
    Timer tieB(queue, 200, log("tieB"));
    late.start();
    tieA.start();
    early.start();
    tieB.start();
    // At 250 ms the timers of 100 and 200 ms are due. The one of 300 ms waits until exactly 300,
    // so it is still silent at 299.
    clock.advance(250);
    EXPECT_EQ(queue.fireDue(), 3);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "tieA", "tieB"}));
    EXPECT_TRUE(late.running());
    EXPECT_FALSE(early.running());
    clock.advance(49);
    EXPECT_EQ(queue.fireDue(), 0);
    clock.advance(1);
    EXPECT_EQ(queue.fireDue(), 1);
    EXPECT_EQ(fired.back(), "late");
}

TEST_F(TimerFixture, StopResetRestartAndDestructionCancel) {
    Timer a(queue, 100, log("a"));
    a.start();
    clock.advance(50);
    a.stop();
    EXPECT_FALSE(a.running());
    clock.advance(100);
    queue.fireDue();
    EXPECT_TRUE(fired.empty());

    // A restart counts from the moment of the restart.
    a.start();
    clock.advance(60);
    a.reset();
    a.start();
    // 120 ms have passed since the first start but only 60 since the restart, so the timer needs
    // the 40 ms that follow.
    clock.advance(60);
    queue.fireDue();
    EXPECT_TRUE(fired.empty());
    clock.advance(40);
    queue.fireDue();
    EXPECT_EQ(fired, (std::vector<std::string>{"a"}));

    {
        // Destroyed while still running, which must take it out of the queue.
        Timer gone(queue, 10, log("gone"));
        gone.start();
    }
    clock.advance(20);
    queue.fireDue();
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(queue.pending(), 0u);
}

TEST_F(TimerFixture, ChainStartedInsideACallbackWaitsForTheNextPass) {
    // A staged chain: each step starts the next with no delay; it must not run away in one pass.
    int steps = 0;
    // Made without a callback, because the callback has to refer to the timer itself.
    Timer t(queue, 0, nullptr);
    t.setCallback([&] {
        if (++steps < 5) t.start();
    });
    t.start();
    for (int pass = 1; pass <= 5; ++pass) {
        // The clock never moves, so the restarted timer is due at once, yet each pass runs a
        // single step.
        queue.fireDue();
        EXPECT_EQ(steps, pass);
    }
    EXPECT_FALSE(t.running());
}

TEST_F(TimerFixture, CallbackMayStopAnotherDueTimer) {
    auto second = std::make_unique<Timer>(queue, 100, log("second"));
    Timer first(queue, 100, [&] {
        fired.push_back("first");
        // Both timers are due in this pass, and first goes first because it was started first. The
        // stop must work even on a timer that is already due.
        second->stop();
    });
    first.start();
    second->start();
    clock.advance(100);
    queue.fireDue();
    EXPECT_EQ(fired, (std::vector<std::string>{"first"}));
}

}  // namespace
}  // namespace engine

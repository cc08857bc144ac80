/*
 * Tests the order and timing of Application's main loop on a headless platform with a renderer
 * that only counts frames. Tests push platform events or post work, then step the loop by hand and
 * look at what ran. In these stepped runs the clock moves by one fixed frame per step, whatever
 * the real time, so times can be compared exactly. The later tests cover work still in flight on
 * another thread, which holds a step back, and loops that run without drawing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/anim/DelayedCall.h"
#include "engine/app/Application.h"
#include "engine/display/Quad.h"

namespace engine {
namespace {

// Builds a fresh stepped application for each test, with a log to which callbacks append their
// names.
struct LoopFixture : ::testing::Test {
    HeadlessPlatform* platform = nullptr;
    std::unique_ptr<Application> app;
    std::vector<std::string> log;

    void SetUp() override {
        auto p = std::make_unique<HeadlessPlatform>(std::make_unique<NullRenderer>());
        // Taken before the move, since the application owns the platform from the next line on.
        // The pointer is good only as long as app lives.
        platform = p.get();
        // The last argument is the wall clock's starting time in UTC seconds, from which the
        // stepped time counts on.
        app = std::make_unique<Application>(std::move(p), 42, 1'700'000'000.0);
    }
    // The cast is valid because SetUp gave the platform a NullRenderer.
    NullRenderer& renderer() { return static_cast<NullRenderer&>(platform->renderer()); }
};

TEST_F(LoopFixture, OneTurnRunsEventsCompletionsTimersThenTheFrame) {
    auto quad = std::make_shared<Quad>(100, 100);
    app->stage().addChild(quad);
    quad->addEventListener(Event::TOUCH, [&](Event&) { log.push_back("touch"); });
    quad->addEventListener(Event::ENTER_FRAME, [&](Event&) { log.push_back("enterFrame"); });
    // The sources are registered in a different order from the one expected below, so the log
    // shows the loop's own order and not the order of registration. The zero delays make the clock
    // call and the timer due in the very first turn.
    app->animationClock().delayCall([&] { log.push_back("clock"); }, 0);
    Timer timer(app->timers(), 0, [&] { log.push_back("timer"); });
    timer.start();
    app->post([&] { log.push_back("posted"); });
    platform->push(PlatformEvent::touch(0, TouchPhase::Began, {10, 10}));

    app->stepFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"touch", "posted", "timer", "enterFrame", "clock"}));
    EXPECT_EQ(renderer().frames(), 1);
}

TEST_F(LoopFixture, SteppedTimeAdvancesExactlyOneFramePerStep) {
    app->runFrames(60);
    // 60 steps of 1000/60 ms make one second, on the loop's clock and on the wall clock alike.
    EXPECT_DOUBLE_EQ(app->clock().nowMs(), 1000.0);
    EXPECT_DOUBLE_EQ(app->wallClock().utcSeconds(), 1'700'000'001.0);
    // The first frame has no predecessor, so the animation clock saw 59 frame intervals.
    EXPECT_NEAR(app->animationClock().elapsedTime(), 59.0 / 60.0, 1e-9);
}

TEST_F(LoopFixture, HaltedDisplayListHasNoFramesClockOrTouchesButTimersRun) {
    auto quad = std::make_shared<Quad>(1024, 768);
    app->stage().addChild(quad);
    int touches = 0, frames = 0, timerFires = 0;
    quad->addEventListener(Event::TOUCH, [&](Event&) { ++touches; });
    quad->addEventListener(Event::ENTER_FRAME, [&](Event&) { ++frames; });
    // Timers hang on the loop's clock and not on the display list, so this one must fire during
    // the halt.
    Timer timer(app->timers(), 50, [&] { ++timerFires; });

    app->runFrames(2);
    app->stopDisplayList();
    timer.start();
    const double clockBefore = app->animationClock().elapsedTime();
    platform->push(PlatformEvent::touch(0, TouchPhase::Began, {10, 10}));
    // 30 steps are 500 ms, far past the timer's 50 ms, and it still fires only once because a
    // timer does not repeat by itself.
    app->runFrames(30);
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(timerFires, 1);
    EXPECT_EQ(app->animationClock().elapsedTime(), clockBefore);

    // On restart the halted half second is not animation time.
    app->startDisplayList();
    // The first frame after the restart has no predecessor, so two frames add one interval of 1/60
    // s, while both of them dispatch ENTER_FRAME.
    app->runFrames(2);
    EXPECT_NEAR(app->animationClock().elapsedTime() - clockBefore, 1.0 / 60.0, 1e-9);
    EXPECT_EQ(frames, 4);
}

TEST_F(LoopFixture, BackKeyExitsUnlessAListenerPreventsIt) {
    int seen = 0;
    const ListenerId id = app->addEventListener(KeyEvent::KEY_DOWN, [&](Event& e) {
        ++seen;
        // Preventing the default keeps the loop going: stepFrame returns true here, and false for
        // the same key once the listener is gone.
        e.as<KeyEvent>()->preventDefault();
    });
    platform->push(PlatformEvent::keyDown(Key::Back));
    EXPECT_TRUE(app->stepFrame());
    EXPECT_EQ(seen, 1);
    app->removeEventListener(id);
    platform->push(PlatformEvent::keyDown(Key::Back));
    EXPECT_FALSE(app->stepFrame());
    EXPECT_TRUE(app->quitting());
}

TEST_F(LoopFixture, LifecycleEventsReachListeners) {
    std::vector<std::string> seen;
    app->addEventListener(Application::DEACTIVATE, [&](Event& e) { seen.push_back(e.type()); });
    app->addEventListener(Application::ACTIVATE, [&](Event& e) { seen.push_back(e.type()); });
    platform->push(PlatformEvent::of(PlatformEvent::Kind::Deactivate));
    platform->push(PlatformEvent::of(PlatformEvent::Kind::Activate));
    // Both events are handled in this one turn, in the order they were pushed.
    app->stepFrame();
    EXPECT_EQ(seen, (std::vector<std::string>{"deactivate", "activate"}));
}

TEST_F(LoopFixture, WorkPostedFromAnotherThreadRunsOnTheLoop) {
    const auto loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::thread worker([&] { app->post([&] { ranOn = std::this_thread::get_id(); }); });
    // Joining first makes sure the work is queued before the step, so the single step below is
    // certain to find it.
    worker.join();
    app->stepFrame();
    EXPECT_EQ(ranOn, loopThread);
}

TEST_F(LoopFixture, TouchesAreMappedFromPhysicalPixelsToStagePoints) {
    // The output is twice the stage's size each way, so the physical point (1100, 900) becomes
    // (550, 450), which lies inside the quad at (500, 400) with a size of 100.
    renderer().setOutputSize({2048, 1536});
    auto quad = std::make_shared<Quad>(100, 100);
    quad->setPosition(500, 400);
    app->stage().addChild(quad);
    std::optional<Point> at;
    quad->addEventListener(Event::TOUCH,
                           [&](Event& e) { at = e.as<TouchEvent>()->touches().front().global; });
    platform->push(PlatformEvent::touch(0, TouchPhase::Began, {1100, 900}));
    app->stepFrame();
    ASSERT_TRUE(at);
    EXPECT_DOUBLE_EQ(at->x, 550);
    EXPECT_DOUBLE_EQ(at->y, 450);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A step must not advance the clock while a busy check reports work, or a result would land in a
// frame that depends on the speed of the machine.
TEST(SteppedLoop, WaitsForWorkInFlightBeforeAdvancingTheClock) {
    Application app(std::make_unique<HeadlessPlatform>(std::make_unique<NullRenderer>()), 1, 0);
    std::atomic<bool> inFlight{true};
    bool completedBeforeNextFrame = false;
    app.addBusyCheck([&] { return inFlight.load(); });
    std::thread worker([&] {
        // Long enough for stepFrame to be already waiting when the work is posted.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        app.post([&] {
            // Cleared inside the posted work and not by the worker, so the wait cannot end before
            // the completion has run on the loop.
            inFlight = false;
            // The clock still reads 0 only if the completion ran before this step's advance.
            completedBeforeNextFrame = app.clock().nowMs() == 0;
        });
    });
    app.stepFrame();
    worker.join();
    EXPECT_TRUE(completedBeforeNextFrame);
    EXPECT_DOUBLE_EQ(app.clock().nowMs(), Application::kFrameMs);

    // A request that never finishes holds a step only up to the limit.
    inFlight = true;
    app.setBusyWaitLimit(20);
    // Nothing clears the flag this time, so the step returns only because the wait is limited, and
    // the clock still moves by one frame.
    app.stepFrame();
    EXPECT_DOUBLE_EQ(app.clock().nowMs(), 2 * Application::kFrameMs);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(SteppedLoop, FramesRunWithoutDrawingWhenDrawingIsOff) {
    auto renderer = std::make_unique<NullRenderer>();
    // Taken before the renderer is moved into the platform, to read its frame count later.
    NullRenderer& r = *renderer;
    Application app(std::make_unique<HeadlessPlatform>(std::move(renderer)), 1, 0);
    int overlayUpdates = 0;
    app.setOverlayUpdate([&] { ++overlayUpdates; });
    app.setDrawing(false);
    app.runFrames(10);
    // Frames are counted and the overlay updated on all ten steps although nothing is drawn.
    EXPECT_EQ(r.frames(), 0);
    EXPECT_EQ(app.frameCount(), 10);
    EXPECT_EQ(overlayUpdates, 10);
    app.setDrawing(true);
    app.stopDisplayList();
    app.runFrames(2);  // halted: the overlay still updates and the frozen list is drawn
    EXPECT_EQ(r.frames(), 2);
    EXPECT_EQ(overlayUpdates, 12);
}

}  // namespace
}  // namespace engine

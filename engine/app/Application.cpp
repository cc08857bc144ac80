/*
 * Runs the program in turns: deliver the platform's events, run posted functions and pollers, fire
 * due timers, then make a frame if one is due. realTimeTurn paces the turns by the clock, once
 * startRealTime has set the first frame time; stepFrame makes one frame per call and moves a
 * manual clock itself. While the display list is halted, timers and the overlay go on, but the
 * stage gets no frame time and no touches.
 */
#include "engine/app/Application.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace engine {

// manual points at the clock that time_ owns, or is null with a real one. timers_ is built on that
// clock too, so time_ must be initialised before it.
Application::Application(std::unique_ptr<Platform> platform, std::unique_ptr<Clock> time,
                         std::unique_ptr<WallClock> wall, std::unique_ptr<Random> random, ManualClock* manual)
    : platform_(std::move(platform)),
      time_(std::move(time)),
      wall_(std::move(wall)),
      random_(std::move(random)),
      manual_(manual),
      timers_(*time_),
      stage_(std::make_shared<Stage>()) {}

Application::Application(std::unique_ptr<Platform> platform)
    : Application(std::move(platform), std::make_unique<RealClock>(), std::make_unique<RealWallClock>(),
                  std::make_unique<SeededRandom>(), nullptr) {}

Application::Application(std::unique_ptr<Platform> platform, std::uint64_t seed)
    : Application(std::move(platform), std::make_unique<RealClock>(), std::make_unique<RealWallClock>(),
                  std::make_unique<SeededRandom>(seed), nullptr) {}

namespace {
std::unique_ptr<ManualClock> makeManual() {
    return std::make_unique<ManualClock>(0.0);
}
}  // namespace

Application::Application(std::unique_ptr<Platform> platform, std::uint64_t seed, double epochSeconds)
    : Application(std::move(platform), makeManual(), nullptr, std::make_unique<SeededRandom>(seed), nullptr) {
    // Both need the clock that the delegated constructor has just stored, so they cannot be passed
    // to it.
    manual_ = static_cast<ManualClock*>(time_.get());
    wall_ = std::make_unique<ManualWallClock>(*time_, epochSeconds);
}

Application::~Application() {
    // Objects on the stage may hold timers and clock entries; drop the tree first.
    clock_.purge();
    stage_->removeChildren();
}

void Application::startDisplayList() {
    if (running_) return;
    running_ = true;
    // The halted time is not animation time.
    lastFrameMs_ = -1;
}

void Application::stopDisplayList() {
    if (!running_) return;
    running_ = false;
    // deliver keeps pointer events from the stage while halted, so the end of a touch in progress
    // would not arrive.
    stage_->cancelTouches(time_->nowMs());
}

void Application::post(std::function<void()> fn) {
    {
        std::lock_guard lock(postMutex_);
        posted_.push_back(std::move(fn));
    }
    platform_->wake();
}

void Application::deliver(const PlatformEvent& e) {
    switch (e.kind) {
        case PlatformEvent::Kind::Pointer: {
            // The hook comes before the running check, so it gets pointers while halted too;
            // returning true keeps the event from the stage.
            if (pointerHook_ && pointerHook_(e.pointer)) return;
            if (!running_) return;
            const Point p = Stage::toStage(e.pointer.physical, platform_->renderer().outputSize());
            stage_->processTouch(e.pointer.id, e.pointer.phase, p, time_->nowMs());
            break;
        }
        case PlatformEvent::Kind::KeyDown: {
            KeyEvent k(e.key, e.shift);
            dispatchEvent(k);
            // Without a handler the Back key leaves the application, as platforms do.
            if (!k.defaultPrevented() && e.key == Key::Back) exit();
            break;
        }
        case PlatformEvent::Kind::TextInput: {
            TextInputEvent t(e.text);
            dispatchEvent(t);
            break;
        }
        case PlatformEvent::Kind::Activate:
            dispatchEventWith(ACTIVATE);
            break;
        case PlatformEvent::Kind::Deactivate:
            dispatchEventWith(DEACTIVATE);
            break;
        case PlatformEvent::Kind::Quit:
            exit();
            break;
    }
}

void Application::frame() {
    const double now = time_->nowMs();
    // A negative lastFrameMs_ marks the first frame after startDisplayList, which passes no time.
    // Otherwise going from 1000 to 1016 ms gives 0.016 s.
    const double passed = lastFrameMs_ < 0 ? 0.0 : (now - lastFrameMs_) / 1000.0;
    lastFrameMs_ = now;
    stage_->broadcastEnterFrame(passed);
    clock_.advanceTime(passed);
    if (overlayUpdate_) overlayUpdate_();
    if (drawing_) stage_->draw(platform_->renderer(), overlayDraw_);
    ++frames_;
}

void Application::serveCompletions() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postMutex_);
        // Swapped out so that the functions run without the lock: one may call post without a
        // deadlock, and what it posts waits for the next call.
        posted.swap(posted_);
    }
    for (auto& fn : posted)
        fn();
    for (auto& poll : pollers_)
        poll();
}

bool Application::busy() const {
    return std::any_of(busyChecks_.begin(), busyChecks_.end(), [](const auto& check) { return check(); });
}

void Application::turn(bool frameDue, double waitMs) {
    std::vector<PlatformEvent> events;
    platform_->poll(events, waitMs);
    for (const PlatformEvent& e : events)
        deliver(e);

    serveCompletions();

    timers_.fireDue();

    if (!frameDue) return;
    if (running_) {
        frame();
    } else {
        // Halted: the frozen display list is shown again under the overlay, which goes on.
        if (overlayUpdate_) overlayUpdate_();
        if (drawing_) stage_->draw(platform_->renderer(), overlayDraw_);
    }
    if (frameEnded_) frameEnded_();
}

void Application::startRealTime() {
    nextFrameMs_ = time_->nowMs();
}

void Application::realTimeTurn(bool mayWait, double earlyMs) {
    const double now = time_->nowMs();
    const bool due = now >= nextFrameMs_ - earlyMs;
    if (due) {
        // Counted from the planned time, so pacing errors do not add up: with a frame due at 100
        // and earlyMs 2, a turn at 98.5 makes it, and the next is due at 100 + kFrameMs.
        nextFrameMs_ += kFrameMs;
        // After a stall, do not try to catch up frame by frame.
        if (nextFrameMs_ < now) nextFrameMs_ = now + kFrameMs;
    }
    double wait = 0;
    if (!due && mayWait) {
        wait = nextFrameMs_ - now;
        const double timer = timers_.nextDueMs();
        // A timer 3 ms away cuts a 10 ms wait to 3, and an overdue one cuts it to 0; a negative
        // due time sets no bound.
        if (timer >= 0) wait = std::min(wait, std::max(0.0, timer - now));
    }
    turn(due, wait);
}

bool Application::stepFrame() {
    if (quitting_) return false;
    // Measured in real time, since a manual clock stands still in this loop and the limit would
    // never be reached. When the limit passes, the frame is made although work is still pending.
    const auto waitStart = std::chrono::steady_clock::now();
    while (busy() &&
           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - waitStart).count() <
               busyWaitLimitMs_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The work that ends the busy state may itself be waiting in the queue.
        serveCompletions();
    }
    // Whole frames counted from zero, so the clock never drifts from n × 1000 / 60.
    if (manual_) manual_->set(static_cast<double>(++steps_) * kFrameMs);
    turn(true, 0);
    return !quitting_;
}

}  // namespace engine

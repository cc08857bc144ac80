#pragma once
// The main loop. Each turn:
//   1. platform events: touches to the stage, keys and lifecycle to the application's listeners;
//   2. completions posted by other threads (audio) and polled sources (network transfers);
//   3. one-shot timers that are due, in due order;
//   4. if the display list runs and a frame is due: enter-frame handlers, the animation clock,
//      drawing.
// While the display list is halted there are no frames, no animation-clock time and no touches
// for the stage; timers, completions, the pointer hook and the overlay go on, and the frozen
// display list is shown beneath the overlay.
//
// Real-time runs pace frames at 60 per second on a real clock. Stepped runs (tests, headless)
// advance a manual clock by exactly one frame interval per step, so a run is a pure function of
// its seed and its input script.

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClock.h"
#include "engine/app/Clock.h"
#include "engine/app/Platform.h"
#include "engine/app/Random.h"
#include "engine/app/Timer.h"
#include "engine/display/Event.h"
#include "engine/display/EventDispatcher.h"
#include "engine/display/Stage.h"

namespace engine {

// Sent by the application for Key events; a listener may prevent the platform's default.
class KeyEvent final : public Event {
  public:
    static constexpr std::string_view KEY_DOWN = "keyDown";
    explicit KeyEvent(Key key, bool shift = false) : Event(std::string(KEY_DOWN)), key_(key), shift_(shift) {}
    Key key() const { return key_; }
    bool shift() const { return shift_; }
    void preventDefault() { prevented_ = true; }
    bool defaultPrevented() const { return prevented_; }

  private:
    Key key_;
    bool shift_;
    bool prevented_ = false;
};

// Typed text for whichever input field has the focus.
class TextInputEvent final : public Event {
  public:
    static constexpr std::string_view TEXT_INPUT = "textInput";
    explicit TextInputEvent(std::string text) : Event(std::string(TEXT_INPUT)), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

class Application final : public EventDispatcher {
  public:
    static constexpr double kFrameMs = 1000.0 / 60.0;
    // Application events (plain Events unless noted).
    static constexpr std::string_view ACTIVATE = "activate";
    static constexpr std::string_view DEACTIVATE = "deactivate";

    // Real time: real clocks and a random source seeded by the system.
    explicit Application(std::unique_ptr<Platform> platform);
    // Real time with a random source of `seed`.
    Application(std::unique_ptr<Platform> platform, std::uint64_t seed);
    // Stepped time: a manual clock starting at 0, a wall clock following it from `epochSeconds`,
    // a random source with `seed`.
    Application(std::unique_ptr<Platform> platform, std::uint64_t seed, double epochSeconds);
    ~Application() override;

    Stage& stage() { return *stage_; }
    std::shared_ptr<Stage> sharedStage() { return stage_; }
    AnimationClock& animationClock() { return clock_; }
    TimerQueue& timers() { return timers_; }
    const Clock& clock() const { return *time_; }
    const WallClock& wallClock() const { return *wall_; }
    Random& random() { return *random_; }
    Platform& platform() { return *platform_; }
    bool stepped() const { return manual_ != nullptr; }

    // Halting the display list (the loading screen, the login dialog).
    void startDisplayList();
    void stopDisplayList();
    bool displayListRunning() const { return running_; }

    // Runs `fn` on the loop's thread at step 2 of a coming turn. Safe from any thread.
    void post(std::function<void()> fn);
    // Called at step 2 of every turn (for example to poll network transfers).
    void addPoller(std::function<void()> fn) { pollers_.push_back(std::move(fn)); }
    // Stepped time only: while any busy check answers true (a network request in flight), a
    // step waits in real time, serving completions, before it advances the clock, so a run does
    // not depend on how fast the network is. The wait per step is bounded by `limitMs`.
    void addBusyCheck(std::function<bool()> busy) { busyChecks_.push_back(std::move(busy)); }
    void setBusyWaitLimit(double limitMs) { busyWaitLimitMs_ = limitMs; }
    // Sees every pointer event first, in physical pixels; returning true keeps it from the
    // stage. The native overlay hooks in here.
    void setPointerHook(std::function<bool(const PointerEvent&)> hook) { pointerHook_ = std::move(hook); }
    // Called after the display list is drawn and before the frame is shown; the overlay draws
    // here.
    void setOverlayDraw(std::function<void(Renderer&)> draw) { overlayDraw_ = std::move(draw); }
    // Called once on every turn that has a frame due, running or halted, before drawing; the
    // overlay advances its own animations here.
    void setOverlayUpdate(std::function<void()> update) { overlayUpdate_ = std::move(update); }
    // Called at the end of every turn that has a frame due, running or halted, once the frame
    // is drawn and shown (frame-time recording).
    void setFrameEnded(std::function<void()> ended) { frameEnded_ = std::move(ended); }
    // Off: frames still run (handlers, animation clock) but nothing is drawn. Headless runs draw
    // only the frames they take pictures of.
    void setDrawing(bool on) { drawing_ = on; }
    bool drawing() const { return drawing_; }

    // Real time: turns until exit() (or the platform's quit), then calls `ended`. Natively this
    // happens before run() returns. In the browser nothing may block: run() returns at once, the
    // page's animation frames turn the loop, and `ended` runs after the last turn, so what it
    // holds (the objects the loop works on) lives until then and may go with it, this
    // application included.
    void run(std::function<void()> ended = {});
    // Stepped time: advances the clock one frame interval and takes one turn. Returns false once
    // exit() was called.
    bool stepFrame();
    void runFrames(int frames) {
        for (int i = 0; i < frames && stepFrame(); ++i) {
        }
    }
    // Ends the loop; `status` is what the program should exit with (non-zero: a failure).
    void exit(int status = 0) {
        quitting_ = true;
        if (status != 0) exitStatus_ = status;
    }
    bool quitting() const { return quitting_; }
    int exitStatus() const { return exitStatus_; }
    long frameCount() const { return frames_; }

  private:
    Application(std::unique_ptr<Platform> platform, std::unique_ptr<Clock> time,
                std::unique_ptr<WallClock> wall, std::unique_ptr<Random> random, ManualClock* manual);
    void turn(bool frameDue, double waitMs);
    // One real-time turn: a frame when one is due (up to `earlyMs` before its time, for a loop
    // paced by the display), else events and timers, waiting for them if `mayWait`.
    void startRealTime();
    void realTimeTurn(bool mayWait, double earlyMs);
    void deliver(const PlatformEvent& e);
    void frame();
    void serveCompletions();
    bool busy() const;

    std::unique_ptr<Platform> platform_;
    std::unique_ptr<Clock> time_;
    std::unique_ptr<WallClock> wall_;
    std::unique_ptr<Random> random_;
    ManualClock* manual_;
    TimerQueue timers_;
    AnimationClock clock_;
    std::shared_ptr<Stage> stage_;
    std::mutex postMutex_;
    std::vector<std::function<void()>> posted_;
    std::vector<std::function<void()>> pollers_;
    std::vector<std::function<bool()>> busyChecks_;
    double busyWaitLimitMs_ = 30000;
    std::function<bool(const PointerEvent&)> pointerHook_;
    std::function<void(Renderer&)> overlayDraw_;
    std::function<void()> overlayUpdate_;
    std::function<void()> frameEnded_;
    std::function<void()> ended_;
    bool drawing_ = true;
    bool running_ = true;
    bool quitting_ = false;
    int exitStatus_ = 0;
    double lastFrameMs_ = -1;
    double nextFrameMs_ = 0;
    long frames_ = 0;
    long steps_ = 0;
};

}  // namespace engine

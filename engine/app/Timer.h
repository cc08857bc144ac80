#pragma once
// One-shot timers on the application's clock, fired by the main loop in due order.
//
// A Timer belongs to one TimerQueue; destroying it cancels it. Timers that fall due at the
// same time fire in the order they were started. A timer started from inside a timer callback
// fires on a later turn of the loop even when its delay is 0, so a chain can never spin.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace engine {

class Clock;
class Timer;

class TimerQueue {
  public:
    explicit TimerQueue(const Clock& clock) : clock_(clock) {}
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;
    ~TimerQueue();

    // Fires every timer due at or before the clock's current time. Returns how many fired.
    int fireDue();
    // Time of the earliest pending timer, or a negative value when none is pending.
    double nextDueMs() const;
    std::size_t pending() const { return entries_.size(); }
    const Clock& clock() const { return clock_; }

  private:
    friend class Timer;
    using Key = std::pair<double, std::uint64_t>;  // due time, start sequence
    void schedule(Timer& t, double due);
    void cancel(Timer& t);

    const Clock& clock_;
    std::map<Key, Timer*> entries_;
    std::uint64_t nextSeq_ = 0;
};

class Timer {
  public:
    Timer(TimerQueue& queue, double delayMs, std::function<void()> onFire);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    // Starts (or restarts) the countdown of `delay` milliseconds from now.
    void start();
    // Cancels a pending countdown; a stopped timer can be started again.
    void stop();
    // Same as stop for a one-shot timer; kept for callers that reset before restarting.
    void reset() { stop(); }
    bool running() const { return scheduled_; }
    double delay() const { return delayMs_; }
    void setDelay(double ms) { delayMs_ = ms; }
    void setCallback(std::function<void()> f) { onFire_ = std::move(f); }

  private:
    friend class TimerQueue;
    TimerQueue* queue_;
    double delayMs_;
    std::function<void()> onFire_;
    bool scheduled_ = false;
    TimerQueue::Key key_{};
};

}  // namespace engine

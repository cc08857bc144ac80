/*
 * Keeps started timers in a map ordered by due time and then start order, and runs the callbacks
 * of those that are due. Timer and TimerQueue point at each other, so whichever dies first
 * detaches itself from the other. A timer's key_ must stay as inserted while it is scheduled,
 * since cancel finds the entry by it.
 */
#include "engine/app/Timer.h"

#include "engine/app/Clock.h"

namespace engine {

TimerQueue::~TimerQueue() {
    for (auto& [key, timer] : entries_) {
        timer->scheduled_ = false;
        timer->queue_ = nullptr;
    }
}

void TimerQueue::schedule(Timer& t, double due) {
    if (t.scheduled_) cancel(t);
    t.key_ = {due, nextSeq_++};
    entries_.emplace(t.key_, &t);
    t.scheduled_ = true;
}

void TimerQueue::cancel(Timer& t) {
    if (!t.scheduled_) return;
    entries_.erase(t.key_);
    t.scheduled_ = false;
}

int TimerQueue::fireDue() {
    const double now = clock_.nowMs();
    const std::uint64_t seqLimit = nextSeq_;  // timers started during this pass wait a turn
    int fired = 0;
    for (;;) {
        // With seqLimit at 5, a zero-delay timer started by a callback gets sequence 5 or more and
        // is stepped over. The search restarts at begin() each time because callbacks may change
        // the map.
        auto it = entries_.begin();
        while (it != entries_.end() && it->first.first <= now && it->first.second >= seqLimit)
            ++it;
        if (it == entries_.end() || it->first.first > now) break;
        Timer* t = it->second;
        entries_.erase(it);
        // Cleared before the callback runs, so the timer can start itself again there.
        t->scheduled_ = false;
        ++fired;
        // Copy: the callback may replace itself or destroy the timer.
        auto callback = t->onFire_;
        if (callback) callback();
    }
    return fired;
}

double TimerQueue::nextDueMs() const {
    return entries_.empty() ? -1.0 : entries_.begin()->first.first;
}

Timer::Timer(TimerQueue& queue, double delayMs, std::function<void()> onFire)
    : queue_(&queue), delayMs_(delayMs), onFire_(std::move(onFire)) {}

Timer::~Timer() {
    if (queue_) queue_->cancel(*this);
}

void Timer::start() {
    if (queue_) queue_->schedule(*this, queue_->clock().nowMs() + delayMs_);
}

void Timer::stop() {
    if (queue_) queue_->cancel(*this);
}

}  // namespace engine

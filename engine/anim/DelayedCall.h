#pragma once
// Calls a function after a delay of clock time, once or a given number of times.

#include <functional>

#include "engine/anim/Animatable.h"

namespace engine {

class DelayedCall final : public Animatable {
  public:
    DelayedCall(std::function<void()> fn, double delaySeconds) : fn_(std::move(fn)), delay_(delaySeconds) {}

    // How many times to call; 0 repeats for ever.
    void setRepeatCount(int n) { repeatCount_ = n; }
    int repeatCount() const { return repeatCount_; }
    double currentTime() const { return current_; }
    double totalTime() const { return delay_; }

    void advanceTime(double seconds) override;
    bool finished() const override { return finished_; }

  private:
    std::function<void()> fn_;
    double delay_;
    double current_ = 0;
    int repeatCount_ = 1;
    bool finished_ = false;
};

}  // namespace engine

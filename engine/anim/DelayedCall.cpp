#include "engine/anim/DelayedCall.h"

#include <algorithm>

namespace engine {

void DelayedCall::advanceTime(double seconds) {
    if (finished_) return;
    current_ += seconds;
    while (!finished_ && current_ >= delay_) {
        if (repeatCount_ == 1) {
            finished_ = true;
            current_ = delay_;
        } else {
            if (repeatCount_ > 1) --repeatCount_;
            current_ = delay_ > 0 ? current_ - delay_ : 0;
        }
        // Copy: the function may destroy this call's owner.
        auto fn = fn_;
        if (fn) fn();
        if (delay_ <= 0) break;  // a zero delay calls once per step, never in a loop
    }
}

}  // namespace engine

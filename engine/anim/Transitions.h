#pragma once
// Easing curves: each maps progress in [0, 1] to eased progress, with f(0) = 0 and f(1) = 1.

namespace engine {

enum class Transition {
    Linear,
    EaseIn,
    EaseOut,
    EaseInOut,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseOutBounce,
    EaseOutElastic,
};

double ease(Transition transition, double ratio);

}  // namespace engine

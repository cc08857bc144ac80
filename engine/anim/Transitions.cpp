/*
 * Maps a progress ratio to an eased one, with the curve picked by enum value. The in-out curves
 * are joined from an in half and an out half, and the back and elastic curves leave the range 0 to
 * 1 on their way. The input is not clamped, so keeping it in range is up to the caller.
 */
#include "engine/anim/Transitions.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
double easeIn(double r) {
    return r * r * r;
}
double easeOut(double r) {
    const double q = r - 1;
    return q * q * q + 1;
}
constexpr double kBack = 1.70158;
// Dips below 0 first: at 0.5 it gives 0.25 * (1.35079 - 1.70158), about -0.088.
double easeInBack(double r) {
    return r * r * ((kBack + 1) * r - kBack);
}
double easeOutBack(double r) {
    const double q = r - 1;
    return q * q * ((kBack + 1) * q + kBack) + 1;
}
double easeOutBounce(double r) {
    // s is p squared, so each parabola reaches 1 where it meets the next: at 2 / p the second
    // gives 0.25 + 0.75.
    constexpr double s = 7.5625, p = 2.75;
    if (r < 1 / p) return s * r * r;
    if (r < 2 / p) {
        r -= 1.5 / p;
        return s * r * r + 0.75;
    }
    if (r < 2.5 / p) {
        r -= 2.25 / p;
        return s * r * r + 0.9375;
    }
    r -= 2.625 / p;
    return s * r * r + 0.984375;
}
double easeOutElastic(double r) {
    // At 1 the formula below would give about 1.0005, so the ends are pinned.
    if (r <= 0 || r >= 1) return r <= 0 ? 0 : 1;
    constexpr double period = 0.3, s = period / 4;
    return std::pow(2.0, -10 * r) * std::sin((r - s) * (2 * std::numbers::pi) / period) + 1;
}
// Runs `in` over the first half and `out` over the second.
template <class In, class Out>
double combined(double r, In in, Out out) {
    return r < 0.5 ? 0.5 * in(r * 2) : 0.5 * out((r - 0.5) * 2) + 0.5;
}
}  // namespace

double ease(Transition t, double r) {
    switch (t) {
        case Transition::Linear:
            return r;
        case Transition::EaseIn:
            return easeIn(r);
        case Transition::EaseOut:
            return easeOut(r);
        case Transition::EaseInOut:
            return combined(r, easeIn, easeOut);
        case Transition::EaseInBack:
            return easeInBack(r);
        case Transition::EaseOutBack:
            return easeOutBack(r);
        case Transition::EaseInOutBack:
            return combined(r, easeInBack, easeOutBack);
        case Transition::EaseOutBounce:
            return easeOutBounce(r);
        case Transition::EaseOutElastic:
            return easeOutElastic(r);
    }
    return r;
}

}  // namespace engine

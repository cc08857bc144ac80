/*
 * Drives numeric values, reached through getters and setters, from where they stand to their end
 * values. The setup methods return the tween itself so that calls chain. advanceTime keeps the
 * time of the current run in current_, which is negative while a delay or repeat delay runs, and
 * apply writes the eased values once that time is 0 or more.
 */
#include "engine/anim/Tween.h"

#include <algorithm>

#include "engine/display/DisplayObject.h"

namespace engine {

Tween::Tween(const void* target, double durationSeconds, Transition transition)
    : target_(target), duration_(std::max(0.0, durationSeconds)), transition_(transition) {}

Tween& Tween::animate(std::function<double()> get, std::function<void(double)> set, double endValue) {
    // The 0 is replaced by the getter's value when the tween starts, so properties have to be
    // added before that.
    properties_.push_back({std::move(get), std::move(set), 0, endValue});
    return *this;
}

namespace {
// A getter/setter pair on a weakly held display object.
template <class Get, class Set>
std::pair<std::function<double()>, std::function<void(double)>> accessors(
    const std::shared_ptr<DisplayObject>& o, Get get, Set set) {
    // The weak pointer keeps the tween from holding the object alive. Once the object is gone the
    // getter gives 0 and the setter does nothing, while the tween's time and callbacks go on.
    std::weak_ptr<DisplayObject> w = o;
    return {[w, get]() {
                auto p = w.lock();
                return p ? get(*p) : 0.0;
            },
            [w, set](double v) {
                if (auto p = w.lock()) set(*p, v);
            }};
}
}  // namespace

Tween& Tween::moveTo(const std::shared_ptr<DisplayObject>& o, double x, double y) {
    auto [gx, sx] = accessors(
        o, [](DisplayObject& d) { return d.x(); }, [](DisplayObject& d, double v) { d.setX(v); });
    auto [gy, sy] = accessors(
        o, [](DisplayObject& d) { return d.y(); }, [](DisplayObject& d, double v) { d.setY(v); });
    return animate(gx, sx, x).animate(gy, sy, y);
}

Tween& Tween::fadeTo(const std::shared_ptr<DisplayObject>& o, double alpha) {
    auto [g, s] = accessors(
        o, [](DisplayObject& d) { return d.alpha(); }, [](DisplayObject& d, double v) { d.setAlpha(v); });
    return animate(g, s, alpha);
}

Tween& Tween::scaleTo(const std::shared_ptr<DisplayObject>& o, double scale) {
    auto [gx, sx] = accessors(
        o, [](DisplayObject& d) { return d.scaleX(); }, [](DisplayObject& d, double v) { d.setScaleX(v); });
    auto [gy, sy] = accessors(
        o, [](DisplayObject& d) { return d.scaleY(); }, [](DisplayObject& d, double v) { d.setScaleY(v); });
    return animate(gx, sx, scale).animate(gy, sy, scale);
}

Tween& Tween::rotateTo(const std::shared_ptr<DisplayObject>& o, double radians) {
    auto [g, s] = accessors(
        o, [](DisplayObject& d) { return d.rotation(); },
        [](DisplayObject& d, double v) { d.setRotation(v); });
    return animate(g, s, radians);
}

Tween& Tween::setDelay(double seconds) {
    // The delay is kept as negative run time and overwrites the time already reached, so set it
    // before the first step. With 0.5 s, a first step of 0.2 leaves -0.3.
    current_ = -std::max(0.0, seconds);
    return *this;
}
Tween& Tween::setRepeatCount(int count) {
    // A negative count becomes 0 and so repeats for ever.
    repeatCount_ = std::max(0, count);
    return *this;
}
Tween& Tween::setRepeatDelay(double seconds) {
    repeatDelay_ = std::max(0.0, seconds);
    return *this;
}
Tween& Tween::setReverse(bool reverse) {
    reverse_ = reverse;
    return *this;
}
Tween& Tween::onStart(std::function<void()> fn) {
    onStart_ = std::move(fn);
    return *this;
}
Tween& Tween::onUpdate(std::function<void()> fn) {
    onUpdate_ = std::move(fn);
    return *this;
}
Tween& Tween::onRepeat(std::function<void()> fn) {
    onRepeat_ = std::move(fn);
    return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return *this;
}

double Tween::progress() const {
    if (current_ <= 0) return 0;
    const double r = duration_ > 0 ? std::min(1.0, current_ / duration_) : 1.0;
    return ease(transition_, reverse_ && cycle_ % 2 == 1 ? 1.0 - r : r);
}

void Tween::apply(double ratio) {
    // In odd cycles of a reversing tween the ratio is mirrored before easing, so a finished run
    // lands on the start value.
    const double eased = ease(transition_, reverse_ && cycle_ % 2 == 1 ? 1.0 - ratio : ratio);
    for (const Property& p : properties_)
        p.set(p.start + (p.end - p.start) * eased);
}

void Tween::advanceTime(double seconds) {
    if (finished_ || seconds < 0) return;
    current_ += seconds;
    // Each pass of the loop finishes at most one run, so a long step carries into the next.
    for (;;) {
        if (current_ < 0) return;  // still in the delay
        if (!started_) {
            started_ = true;
            for (Property& p : properties_)
                p.start = p.get();
            if (onStart_) onStart_();
        }
        const double ratio = duration_ > 0 ? std::min(1.0, current_ / duration_) : 1.0;
        apply(ratio);
        if (onUpdate_) onUpdate_();
        if (ratio < 1.0) return;

        if (repeatCount_ == 1) {
            // Set before the callback, so that it sees the tween as complete and a nested
            // advanceTime returns at once.
            finished_ = true;
            current_ = duration_;
            auto done = onComplete_;  // copy: the callback may drop the last owner
            if (done) done();
            return;
        }
        if (repeatCount_ > 1) --repeatCount_;
        ++cycle_;
        // The surplus carries over: with duration 1, repeat delay 0.5 and a step of 2, the next
        // run already stands at 0.5 and the loop applies it. A negative result waits out the
        // repeat delay, with the values left where the last run put them.
        current_ = current_ - duration_ - repeatDelay_;
        if (onRepeat_) onRepeat_();
        // Without a repeat delay current_ would not fall here, and a tween that repeats for ever
        // would never leave the loop.
        if (duration_ <= 0 && current_ >= 0) return;  // zero-length runs advance once per step
    }
}

}  // namespace engine

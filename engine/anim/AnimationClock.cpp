/*
 * Steps a list of shared objects by the time passed and drops those that finish. An object may add
 * or remove others, or itself, from inside its own step, so removal just empties a slot and the
 * list is compacted once the step is over. Tweens can also be found by their target pointer.
 */
#include "engine/anim/AnimationClock.h"

#include <algorithm>

#include "engine/anim/DelayedCall.h"
#include "engine/anim/Tween.h"

namespace engine {

void AnimationClock::add(std::shared_ptr<Animatable> object) {
    if (!object || contains(object.get())) return;
    objects_.push_back(std::move(object));
}

void AnimationClock::remove(const Animatable* object) {
    // Erasing here would shift the slots under a running advanceTime, which walks them by index.
    for (auto& o : objects_)
        if (o.get() == object) o.reset();
}

bool AnimationClock::contains(const Animatable* object) const {
    return object && std::any_of(objects_.begin(), objects_.end(),
                                 [object](const auto& o) { return o.get() == object; });
}

void AnimationClock::removeTweens(const void* target) {
    if (!target) return;
    for (auto& o : objects_)
        if (auto* t = dynamic_cast<Tween*>(o.get()); t && t->target() == target) o.reset();
}

bool AnimationClock::containsTweens(const void* target) const {
    return target && std::any_of(objects_.begin(), objects_.end(), [target](const auto& o) {
               auto* t = dynamic_cast<Tween*>(o.get());
               return t && t->target() == target;
           });
}

void AnimationClock::purge() {
    for (auto& o : objects_)
        o.reset();
}

// Emptied slots stay until the end of a step, so they are left out of the count.
std::size_t AnimationClock::size() const {
    return static_cast<std::size_t>(
        std::count_if(objects_.begin(), objects_.end(), [](const auto& o) { return o; }));
}

std::shared_ptr<DelayedCall> AnimationClock::delayCall(std::function<void()> fn, double seconds) {
    auto call = std::make_shared<DelayedCall>(std::move(fn), seconds);
    add(call);
    return call;
}

void AnimationClock::advanceTime(double seconds) {
    if (seconds < 0) seconds = 0;
    elapsed_ += seconds;
    // The count is taken before the loop: with 3 objects, one added during the step lands in slot
    // 3 and waits for the next step.
    const std::size_t count = objects_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Keep the object alive for its step even if it is removed meanwhile.
        std::shared_ptr<Animatable> o = objects_[i];
        if (!o) continue;
        o->advanceTime(seconds);
        if (o->finished()) {
            // Remove only this entry: the object may have been removed and added again.
            if (i < objects_.size() && objects_[i] == o) objects_[i].reset();
        }
    }
    std::erase_if(objects_, [](const auto& o) { return !o; });
}

}  // namespace engine

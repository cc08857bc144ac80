#pragma once
// Advances every animatable added to it once per displayed frame. Taking an object off the
// clock freezes it where it stands; putting it back lets it go on.
//
// Objects added during a step are first advanced in the next one; objects removed during a
// step are not advanced in it any more.

#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Animatable.h"

namespace engine {

class DelayedCall;
class Tween;

class AnimationClock final : public Animatable {
  public:
    // Adding an object that is already on the clock changes nothing.
    void add(std::shared_ptr<Animatable> object);
    void remove(const Animatable* object);
    bool contains(const Animatable* object) const;
    // Every tween whose target is `target` leaves the clock / is on it.
    void removeTweens(const void* target);
    bool containsTweens(const void* target) const;
    void purge();
    std::size_t size() const;

    // Calls `fn` after `seconds` of clock time; the returned call can be removed to cancel it.
    std::shared_ptr<DelayedCall> delayCall(std::function<void()> fn, double seconds);

    void advanceTime(double seconds) override;
    double elapsedTime() const { return elapsed_; }

  private:
    std::vector<std::shared_ptr<Animatable>> objects_;  // null slots are removed after a step
    double elapsed_ = 0;
};

}  // namespace engine

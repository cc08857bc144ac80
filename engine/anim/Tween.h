#pragma once
// Changes numeric properties from their value at the start to target values over a duration,
// along an easing curve. Properties are reached through getters and setters, so anything can
// be tweened: a position, an opacity, a clip's frame, a volume.
//
// The start values are read when the tween starts, after its delay. A repeat count of 0
// repeats for ever; with `reverse` every second run goes backwards (yoyo). A finished tween
// leaves the animation clock by itself.

#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Animatable.h"
#include "engine/anim/Transitions.h"

namespace engine {

class DisplayObject;

class Tween final : public Animatable {
  public:
    // `target` identifies what is animated, for AnimationClock::removeTweens; it is never
    // dereferenced. The display-object helpers below set it to the object.
    Tween(const void* target, double durationSeconds, Transition transition = Transition::Linear);

    Tween& animate(std::function<double()> get, std::function<void(double)> set, double endValue);
    // Display-object properties. The object is held weakly: if it goes away, the tween just
    // ends without touching it.
    Tween& moveTo(const std::shared_ptr<DisplayObject>& object, double x, double y);
    Tween& fadeTo(const std::shared_ptr<DisplayObject>& object, double alpha);
    Tween& scaleTo(const std::shared_ptr<DisplayObject>& object, double scale);
    Tween& rotateTo(const std::shared_ptr<DisplayObject>& object, double radians);

    Tween& setDelay(double seconds);
    Tween& setRepeatCount(int count);
    Tween& setRepeatDelay(double seconds);
    Tween& setReverse(bool reverse);
    Tween& onStart(std::function<void()> fn);
    Tween& onUpdate(std::function<void()> fn);
    Tween& onRepeat(std::function<void()> fn);
    Tween& onComplete(std::function<void()> fn);

    const void* target() const { return target_; }
    double totalTime() const { return duration_; }
    // Seconds into the current run (negative while delayed).
    double currentTime() const { return current_; }
    // Eased progress of the current run, in [0, 1].
    double progress() const;
    bool isComplete() const { return finished_; }

    void advanceTime(double seconds) override;
    bool finished() const override { return finished_; }

  private:
    struct Property {
        std::function<double()> get;
        std::function<void(double)> set;
        double start = 0, end = 0;
    };
    void apply(double ratio);

    const void* target_;
    double duration_;
    Transition transition_;
    std::vector<Property> properties_;
    double current_ = 0;
    double repeatDelay_ = 0;
    int repeatCount_ = 1;
    int cycle_ = 0;
    bool reverse_ = false;
    bool started_ = false;
    bool finished_ = false;
    std::function<void()> onStart_, onUpdate_, onRepeat_, onComplete_;
};

}  // namespace engine

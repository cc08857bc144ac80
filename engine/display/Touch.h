#pragma once
// One finger (or the mouse) on the stage, and the event that reports touches.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/display/Event.h"

namespace engine {

class DisplayObject;

enum class TouchPhase {
    Hover,       // a pointer over the stage without a pressed button (pointer devices only)
    Began,       // the finger went down
    Moved,       // the finger moved while down
    Stationary,  // the finger is down and did not move in this event
    Ended,       // the finger went up
};

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Hover;
    Point global;          // stage position now
    Point previousGlobal;  // stage position at the previous event of this touch
    double timestampMs = 0;
    // The object the touch began on (for hovers: the object under the pointer). Held weakly:
    // an object that goes away mid-touch simply stops receiving it.
    std::weak_ptr<DisplayObject> target;

    // True when the target is `object` or lies inside it.
    bool isOn(const DisplayObject& object) const;
    // The position in `space`'s coordinates.
    Point location(const DisplayObject& space) const;
};

// Type Event::TOUCH; bubbles. Carries every touch that is active at the moment, the one that
// changed with its new phase and the others as Stationary.
class TouchEvent final : public Event {
  public:
    explicit TouchEvent(std::vector<Touch> touches)
        : Event(std::string(TOUCH), true), touches_(std::move(touches)) {}

    const std::vector<Touch>& touches() const { return touches_; }
    // Touches whose target is `object` or inside it, optionally only those in `phase`.
    std::vector<Touch> getTouches(const DisplayObject& object, std::optional<TouchPhase> phase = {}) const;
    // The first such touch, or nullopt.
    std::optional<Touch> getTouch(const DisplayObject& object, std::optional<TouchPhase> phase = {}) const;
    bool interactsWith(const DisplayObject& object) const { return getTouch(object).has_value(); }

  private:
    std::vector<Touch> touches_;
};

}  // namespace engine

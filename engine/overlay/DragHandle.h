#pragma once
// A handle the player drags along one axis. A touch that begins on the handle starts a drag;
// while it moves the handle reports where it would be (its position when the drag began plus
// the pointer's travel along the axis, in the parent's space, clamped to the range) and, when
// it follows the pointer, goes there; when the touch ends the drag ends. Each step is a
// DragEvent on the handle: DRAG_START, DRAG_MOVE, DRAG_END.
//
// A handle that does not follow the pointer stays put: its owner places it (a slider snapping
// the handle to ticks, for example).

#include <limits>
#include <memory>
#include <string_view>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Event.h"

namespace engine {

class TouchEvent;

class DragEvent final : public Event {
  public:
    DragEvent(std::string_view type, double position, Point pointer)
        : Event(std::string(type)), position_(position), pointer_(pointer) {}
    // Where the handle would be along its axis (x or y in the parent's space).
    double position() const { return position_; }
    // The pointer in the parent's space.
    Point pointer() const { return pointer_; }

  private:
    double position_;
    Point pointer_;
};

class DragHandle final : public DisplayObjectContainer {
  public:
    static constexpr std::string_view DRAG_START = "dragStart";
    static constexpr std::string_view DRAG_MOVE = "dragMove";
    static constexpr std::string_view DRAG_END = "dragEnd";
    enum class Axis { Horizontal, Vertical };

    // The handle's look goes inside it.
    explicit DragHandle(std::shared_ptr<DisplayObject> look, Axis axis = Axis::Horizontal);

    Axis axis() const { return axis_; }
    // Positions along the axis the handle may take; unlimited by default.
    void setRange(double min, double max);
    bool followsPointer() const { return follows_; }
    void setFollowsPointer(bool on) { follows_ = on; }
    bool dragging() const { return dragging_; }

  private:
    void handleTouch(const TouchEvent& e);
    double along(Point p) const { return axis_ == Axis::Horizontal ? p.x : p.y; }
    void moveTo(double position);
    Axis axis_;
    double min_ = -std::numeric_limits<double>::infinity(), max_ = std::numeric_limits<double>::infinity();
    bool follows_ = true, dragging_ = false;
    int touchId_ = -1;
    double startPosition_ = 0, startPointer_ = 0;
};

}  // namespace engine

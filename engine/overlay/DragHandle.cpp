/*
 * Turns touches on the handle into a drag along one axis, reported as events. The touch that
 * starts a drag is remembered by its id, and other touches are ignored until it ends. Positions
 * are always worked out from the start values, so clamping at a limit does not build up an offset.
 */
#include "engine/overlay/DragHandle.h"

#include <algorithm>

#include "engine/display/Touch.h"

namespace engine {

DragHandle::DragHandle(std::shared_ptr<DisplayObject> look, Axis axis) : axis_(axis) {
    if (look) addChild(std::move(look));
    // The listener belongs to the handle, so `this` outlives every call of it.
    addEventListener(Event::TOUCH, [this](Event& e) {
        if (auto* te = e.as<TouchEvent>()) handleTouch(*te);
    });
}

void DragHandle::setRange(double min, double max) {
    min_ = std::min(min, max);
    max_ = std::max(min, max);
}

void DragHandle::moveTo(double position) {
    if (axis_ == Axis::Horizontal)
        setX(position);
    else
        setY(position);
}

void DragHandle::handleTouch(const TouchEvent& e) {
    const auto keep = shared_from_this();  // a listener may drop the handle
    for (const Touch& t : e.getTouches(*this)) {
        if (t.phase == TouchPhase::Hover || t.phase == TouchPhase::Stationary) continue;
        const DisplayObject* space = parent() ? static_cast<const DisplayObject*>(parent()) : this;
        const Point pointer = t.location(*space);
        if (t.phase == TouchPhase::Began && !dragging_) {
            dragging_ = true;
            touchId_ = t.id;
            // Position and pointer are saved together, so the handle keeps its offset from the
            // finger instead of jumping to it.
            startPosition_ = axis_ == Axis::Horizontal ? x() : y();
            startPointer_ = along(pointer);
            DragEvent start(DRAG_START, startPosition_, pointer);
            dispatchEvent(start);
            continue;
        }
        if (!dragging_ || t.id != touchId_) continue;
        // With a start position of 100 and the pointer going from 130 to 150, this gives 120, or
        // 110 if the range ends there.
        const double position = std::clamp(startPosition_ + along(pointer) - startPointer_, min_, max_);
        if (t.phase == TouchPhase::Ended) dragging_ = false;
        if (follows_) moveTo(position);
        DragEvent step(t.phase == TouchPhase::Ended ? DRAG_END : DRAG_MOVE, position, pointer);
        dispatchEvent(step);
    }
}

}  // namespace engine

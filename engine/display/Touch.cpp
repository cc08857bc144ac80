/*
 * Matches touches to display objects through each touch's weak target, locked for the length of
 * one test; an expired target matches nothing. Both TouchEvent queries apply the same phase and
 * isOn filter in stored order, one copying each match, the other stopping at the first.
 */
#include "engine/display/Touch.h"

#include "engine/display/DisplayObject.h"
#include "engine/display/DisplayObjectContainer.h"

namespace engine {

bool Touch::isOn(const DisplayObject& object) const {
    const auto t = target.lock();
    if (!t) return false;
    if (t.get() == &object) return true;
    // An object that is not a container can match only by identity, tested above.
    const auto* box = dynamic_cast<const DisplayObjectContainer*>(&object);
    return box && box->contains(t.get());
}

Point Touch::location(const DisplayObject& space) const {
    return space.globalToLocal(global);
}

std::vector<Touch> TouchEvent::getTouches(const DisplayObject& object,
                                          std::optional<TouchPhase> phase) const {
    std::vector<Touch> out;
    for (const Touch& t : touches_)
        if ((!phase || t.phase == *phase) && t.isOn(object)) out.push_back(t);
    return out;
}

std::optional<Touch> TouchEvent::getTouch(const DisplayObject& object,
                                          std::optional<TouchPhase> phase) const {
    for (const Touch& t : touches_)
        if ((!phase || t.phase == *phase) && t.isOn(object)) return t;
    return std::nullopt;
}

}  // namespace engine

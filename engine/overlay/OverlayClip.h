#pragma once
// A dialog's clip: a container whose parts are found by name. A name path joins names with
// '.', each naming a child of the previous part ("panel.login_btn"); the first name is looked
// up among this clip's children, and at every step the first child of that name counts.

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/display/DisplayObjectContainer.h"

namespace engine {

class OverlayClip : public DisplayObjectContainer {
  public:
    // Adds `child` under `name` (it gets that name) and returns it.
    template <class T>
    T& addNamed(std::string name, std::shared_ptr<T> child) {
        child->setName(std::move(name));
        T& ref = *child;
        addChild(std::move(child));
        return ref;
    }

    // The part at `path`, or null.
    DisplayObject* find(std::string_view path) const;
    // The part at `path` as a T. Throws std::out_of_range naming the path when there is none or
    // it is of another kind: the code and the clip disagree.
    template <class T>
    T& part(std::string_view path) const {
        auto* found = dynamic_cast<T*>(find(path));
        if (!found) throw std::out_of_range("the clip has no part " + std::string(path) + " of that kind");
        return *found;
    }
};

}  // namespace engine

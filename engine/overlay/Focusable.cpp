/*
 * Ties registration to object lifetime, and checks for a cleared manager pointer before each later
 * use of it.
 */
#include "engine/overlay/Focusable.h"

#include "engine/overlay/FocusManager.h"

namespace engine {

Focusable::Focusable(FocusManager& focus) : focus_(&focus) {
    focus_->add(this);
}

Focusable::~Focusable() {
    if (focus_) focus_->remove(this);
}

bool Focusable::hasFocus() const {
    return focus_ && focus_->focus() == this;
}

}  // namespace engine

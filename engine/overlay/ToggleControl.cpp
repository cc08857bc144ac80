#include "engine/overlay/ToggleControl.h"

#include "engine/display/Image.h"
#include "engine/display/Touch.h"

namespace engine {

ToggleControl::ToggleControl(Texture off, Texture on) : off_(std::move(off)), on_(std::move(on)) {
    look_ = std::make_shared<Image>(off_);
    addChild(look_);
    // The listener belongs to the control, so `this` outlives every call of it.
    addEventListener(Event::TOUCH, [this](Event& e) {
        if (auto* te = e.as<TouchEvent>()) handleTouch(*te);
    });
}

void ToggleControl::setSelected(bool on) {
    selected_ = on;
    look_->setTexture(on ? on_ : off_);
}

void ToggleControl::setEnabled(bool on) {
    enabled_ = on;
    setAlpha(on ? 1.0 : 0.5);
}

void ToggleControl::handleTouch(const TouchEvent& e) {
    const auto touch = e.getTouch(*this, TouchPhase::Ended);
    if (!touch || !enabled_ || !hitTest(touch->location(*this))) return;
    const auto keep = shared_from_this();  // a listener may drop the control
    pressed();
}

}  // namespace engine

#include "engine/overlay/OverlayButton.h"

#include "engine/app/Application.h"
#include "engine/overlay/FocusManager.h"

namespace engine {

OverlayButton::OverlayButton(FocusManager& focus, Texture upState, std::string text, Texture downState)
    : Button(upState, std::move(text), downState),
      Focusable(focus),
      up_(upState),
      down_(downState.valid() ? downState : upState) {
    // First among the button's listeners: a touch that began before the button was disabled
    // must not press it when it ends.
    addEventListener(Event::TRIGGERED, [this](Event& e) {
        if (!enabled_ && e.target() == this) e.stopImmediatePropagation();
    });
}

void OverlayButton::setEnabled(bool on) {
    enabled_ = on;
    setAlpha(on ? 1.0 : disabledAlpha_);
    setTouchable(on);
    showLook();
    if (!on && hasFocus()) focusManager().setFocus(nullptr);
}

void OverlayButton::setDisabledState(Texture look) {
    disabled_ = std::move(look);
    showLook();
}

void OverlayButton::showLook() {
    const bool alternate = !enabled_ && disabled_.valid();
    setUpState(alternate ? disabled_ : up_);
    setDownState(alternate ? disabled_ : down_);
}

bool OverlayButton::press() {
    if (!enabled_) return false;
    dispatchEventWith(Event::TRIGGERED, true);
    return true;
}

void OverlayButton::keyDown(const KeyEvent& key) {
    if (key.key() == Key::Enter) press();
}

}  // namespace engine

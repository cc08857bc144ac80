/*
 * Adds a disabled state, a focus ring and Enter presses to the display Button. setEnabled and
 * setDisabledState both finish in showLook, which chooses the textures from enabled_ and
 * disabled_. Enter goes through press, which raises TRIGGERED just as code calling it does.
 */
#include "engine/overlay/OverlayButton.h"

#include "engine/app/Application.h"
#include "engine/display/Quad.h"
#include "engine/overlay/FocusManager.h"

namespace engine {

namespace {
constexpr std::uint32_t kRingColor = 0xFFD24A;
constexpr double kRingWidth = 3;
}  // namespace

OverlayButton::OverlayButton(FocusManager& focus, Texture upState, std::string text, Texture downState)
    : Button(upState, std::move(text), downState),
      Focusable(focus),
      up_(upState),
      down_(downState.valid() ? downState : upState) {
    // First among the button's listeners: a touch that began before the button was disabled
    // must not press it when it ends.
    addEventListener(Event::TRIGGERED, [this](Event& e) {
        // The target check lets a TRIGGERED event that bubbles up from a child pass.
        if (!enabled_ && e.target() == this) e.stopImmediatePropagation();
    });
    const double w = up_.width(), h = up_.height(), t = kRingWidth;
    ring_ = std::make_shared<DisplayObjectContainer>();
    ring_->setTouchable(false);
    ring_->setVisible(false);
    // The side strips are 2 * t shorter, so the corners are not covered twice: with h = 40 and t =
    // 3 they run from y = 3 to 37.
    for (const Rect& r :
         {Rect{0, 0, w, t}, Rect{0, h - t, w, t}, Rect{0, t, t, h - 2 * t}, Rect{w - t, t, t, h - 2 * t}}) {
        auto side = std::make_shared<Quad>(r.width, r.height, kRingColor);
        side->setPosition(r.x, r.y);
        ring_->addChild(side);
    }
    addChild(ring_);
}

void OverlayButton::render(RenderBatch& batch, const Matrix& toTarget, double alpha) {
    // Focus is read at each draw, so the ring needs no focusIn or focusOut handling.
    ring_->setVisible(hasFocus());
    Button::render(batch, toTarget, alpha);
}

void OverlayButton::setEnabled(bool on) {
    enabled_ = on;
    setAlpha(on ? 1.0 : disabledAlpha_);
    setTouchable(on);
    showLook();
    // enabled_ is already false here, so acceptsFocus refuses while the focus is being cleared.
    if (!on && hasFocus()) focusManager()->setFocus(nullptr);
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

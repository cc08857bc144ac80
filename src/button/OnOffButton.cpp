/*
 * Keeps four textures and picks the up and down looks from isOn_ and the pointer.
 */
#include "src/button/OnOffButton.h"

#include "engine/display/Touch.h"

namespace nimbrel {

OnOffButton::OnOffButton(engine::Texture on, std::string text, engine::Texture off, engine::Texture onHover,
                         engine::Texture offHover)
    : engine::Button(on, std::move(text), off),
      on_(std::move(on)),
      off_(std::move(off)),
      onHover_(std::move(onHover)),
      offHover_(std::move(offHover)) {}

// Sets the plain look even under a pointer; the hover look returns with the next touch event that
// reports hovering.
void OnOffButton::setIsOn(bool on) {
    isOn_ = on;
    setUpState(on ? on_ : off_);
    setDownState(on ? off_ : on_);
}

void OnOffButton::onTouch(const engine::TouchEvent& e) {
    const bool hovered = e.getTouch(*this, engine::TouchPhase::Hover).has_value();
    if (hovered)
        setUpState(isOn_ ? onHover_ : offHover_);
    else
        setUpState(isOn_ ? on_ : off_);
}

}  // namespace nimbrel

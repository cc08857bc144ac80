/*
 * Swaps the button's up texture on touch events, depending on whether a pointer hovers over it.
 */
#include "src/button/HoverButton.h"

#include "engine/display/Touch.h"

namespace nimbrel {

// The base is built first and copies normal, which normal_ then takes over.
HoverButton::HoverButton(engine::Texture normal, std::string text, engine::Texture pressed,
                         engine::Texture hover)
    : engine::Button(normal, std::move(text), std::move(pressed)),
      normal_(std::move(normal)),
      hover_(std::move(hover)) {}

void HoverButton::onTouch(const engine::TouchEvent& e) {
    const bool hovered = e.getTouch(*this, engine::TouchPhase::Hover).has_value();
    setUpState(hovered ? hover_ : normal_);
}

}  // namespace nimbrel

/*
 * Flips the selected state on each press before dispatching CHANGE, so listeners already read the
 * new value.
 */
#include "engine/overlay/CheckBox.h"

#include "engine/overlay/ControlArt.h"

namespace engine {

CheckBox::CheckBox(int size, std::uint32_t rgb)
    : ToggleControl(controlArt::checkBox(size, false, rgb), controlArt::checkBox(size, true, rgb)) {}

void CheckBox::pressed() {
    setSelected(!selected());
    dispatchEventWith(CHANGE);
}

}  // namespace engine

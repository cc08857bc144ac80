/*
 * Passes selection on to the shared group, which calls back show on its buttons to change their
 * looks. The button owns a share of the group while the group keeps only a plain pointer back, so
 * the destructor must call leave.
 */
#include "engine/overlay/RadioButton.h"

#include <stdexcept>

#include "engine/overlay/ControlArt.h"

namespace engine {

namespace {
// Called from the initializer list, so a null group throws before join could use it.
std::shared_ptr<RadioGroup> checked(std::shared_ptr<RadioGroup> group) {
    if (!group) throw std::invalid_argument("a radio button needs a group");
    return group;
}
}  // namespace

RadioButton::RadioButton(std::shared_ptr<RadioGroup> group, int size, std::uint32_t rgb)
    : RadioButton(std::move(group), controlArt::radio(size, false, rgb), controlArt::radio(size, true, rgb)) {
}

RadioButton::RadioButton(std::shared_ptr<RadioGroup> group, Texture off, Texture on)
    : ToggleControl(std::move(off), std::move(on)), group_(checked(std::move(group))) {
    group_->join(this);
}

RadioButton::~RadioButton() {
    group_->leave(this);
}

void RadioButton::setSelected(bool on) {
    if (on)
        group_->setSelection(this);
    else
        show(false);
}

void RadioButton::pressed() {
    if (selected()) return;
    group_->setSelection(this);
    const auto keep = group_;  // a listener may drop the buttons and with them the group
    keep->dispatchEventWith(RadioGroup::CHANGE);
}

}  // namespace engine

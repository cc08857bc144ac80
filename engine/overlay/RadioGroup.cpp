/*
 * Stores no selection of its own: the queries scan the buttons' selected state, and setSelection
 * writes it.
 */
#include "engine/overlay/RadioGroup.h"

#include <algorithm>

#include "engine/overlay/RadioButton.h"

namespace engine {

RadioButton* RadioGroup::selection() const {
    for (RadioButton* b : buttons_)
        if (b->selected()) return b;
    return nullptr;
}

int RadioGroup::selectedIndex() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->selected()) return static_cast<int>(i);
    return -1;
}

void RadioGroup::setSelection(RadioButton* button) {
    // Uses show because setSelected(true) would call back into this method without end.
    for (RadioButton* b : buttons_)
        b->show(b == button);
}

void RadioGroup::leave(RadioButton* b) {
    std::erase(buttons_, b);
}

}  // namespace engine

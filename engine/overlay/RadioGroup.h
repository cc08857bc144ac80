#pragma once
// Radio buttons that belong together: at most one of them is selected. When the player's press
// changes the selection the group sends CHANGE ("change"); selecting from code sends nothing.
// Buttons join the group they are made with and leave it when they go.

#include <memory>
#include <string_view>
#include <vector>

#include "engine/display/EventDispatcher.h"

namespace engine {

class RadioButton;

class RadioGroup final : public EventDispatcher {
  public:
    static constexpr std::string_view CHANGE = "change";

    // The selected button, or null.
    RadioButton* selection() const;
    // Its place among the buttons in the order they joined, or -1.
    int selectedIndex() const;
    // Selects `button` (one of this group's, or null for none) and unselects the others.
    void setSelection(RadioButton* button);
    const std::vector<RadioButton*>& buttons() const { return buttons_; }

  private:
    friend class RadioButton;
    void join(RadioButton* b) { buttons_.push_back(b); }
    void leave(RadioButton* b);
    std::vector<RadioButton*> buttons_;
};

}  // namespace engine

#pragma once
// What radio buttons and check boxes share: a square look that shows whether the control is
// selected, and a press (a touch that began on the control and ends on it) while it is
// enabled. Setting `selected` from code sends no event.

#include <cstdint>
#include <memory>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/gfx/Texture.h"

namespace engine {

class Image;
class TouchEvent;

class ToggleControl : public DisplayObjectContainer {
  public:
    static constexpr std::string_view CHANGE = "change";

    bool selected() const { return selected_; }
    virtual void setSelected(bool on);
    // A disabled control takes no presses and is drawn at half opacity.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

  protected:
    ToggleControl(Texture off, Texture on);
    // The player pressed the control.
    virtual void pressed() = 0;

  private:
    void handleTouch(const TouchEvent& e);
    Texture off_, on_;
    std::shared_ptr<Image> look_;
    bool selected_ = false, enabled_ = true;
};

}  // namespace engine

#pragma once
// The dialog over the options screen that asks before the game reset: Confirm and Cancel. It
// sends Event::TRIGGERED from its buttons; the options screen tells which one by target.

#include <memory>

#include "engine/display/DisplayObjectContainer.h"
#include "src/button/HoverButton.h"

namespace nimbrel {

class ConfirmationScreen final : public engine::DisplayObjectContainer {
  public:
    ConfirmationScreen();

    // Shows the dialog and listens to its buttons; deactivate hides it and stops listening.
    void activate();
    void deactivate();
    bool listening() const { return listening_; }

    HoverButton& confirmButton() const { return *confirm_; }
    HoverButton& cancelButton() const { return *cancel_; }

  private:
    std::shared_ptr<HoverButton> confirm_, cancel_;
    bool listening_ = false;
};

}  // namespace nimbrel

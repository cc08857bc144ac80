#pragma once
// A push button on the overlay: a display Button that can be disabled and can hold the
// keyboard focus. A disabled button takes no presses and no focus, is drawn at its disabled
// opacity and, when it has one, with its disabled look; enabling it brings back full opacity
// and the normal look. Enter on the focused button presses it; a thin ring shows the focus. Presses send
// Event::TRIGGERED (bubbling), as display buttons do.

#include <string>

#include "engine/display/Button.h"
#include "engine/overlay/Focusable.h"

namespace engine {

class OverlayButton final : public Button, public Focusable {
  public:
    OverlayButton(FocusManager& focus, Texture upState, std::string text = {}, Texture downState = {});

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Also sets the opacity the button has while disabled.
    void setEnabled(bool on, double disabledAlpha) {
        disabledAlpha_ = disabledAlpha;
        setEnabled(on);
    }
    double disabledAlpha() const { return disabledAlpha_; }
    // The look while disabled; none (the default) keeps the normal look.
    void setDisabledState(Texture look);

    // Presses the button from code, as a touch ending on it would. Returns false (and sends
    // nothing) while it is disabled.
    bool press();

    DisplayObject& focusObject() override { return *this; }
    bool acceptsFocus() const override { return enabled_; }

    void render(RenderBatch& batch, const Matrix& toTarget, double alpha) override;

  protected:
    void keyDown(const KeyEvent& key) override;

  private:
    void showLook();
    Texture up_, down_, disabled_;
    std::shared_ptr<DisplayObjectContainer> ring_;
    bool enabled_ = true;
    double disabledAlpha_ = 0.5;
};

}  // namespace engine

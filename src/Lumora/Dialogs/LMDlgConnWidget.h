#pragma once
// The connection widget: "Not <name>?" and a button that forgets the remembered login and
// calls its handler.

#include "engine/display/TextField.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/overlay/OverlayButton.h"
#include "src/Lumora/Dialogs/ILMDialogs.h"

namespace nimbrel {

class LMDlgConnWidget final : public ILMDlgConnWidget {
  public:
    // `forget` runs on every press, before the handler.
    LMDlgConnWidget(engine::NativeOverlay& overlay, std::function<void()> forget);

    std::shared_ptr<engine::OverlayClip> MC() const override { return clip_; }
    void OnClick(std::function<void()> handler) override { onClick_ = std::move(handler); }
    void Username(const std::string& name) override { text_->setText("Not " + name + "?"); }

    std::string text() const { return text_->text(); }
    engine::OverlayButton& button() { return *button_; }

  private:
    std::shared_ptr<engine::OverlayClip> clip_;
    std::shared_ptr<engine::TextField> text_;
    std::shared_ptr<engine::OverlayButton> button_;
    std::function<void()> forget_, onClick_;
};

}  // namespace nimbrel

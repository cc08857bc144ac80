/*
 * Text is read from and written to the display fields directly, so there is no second copy to keep
 * in step. Each button has one handler slot: setting a handler replaces the last, and a press with
 * an empty slot does nothing.
 */
#pragma once
// The message dialog: a header, a message and the "Try Again" and "Back to Main" buttons.

#include "engine/display/TextField.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/overlay/OverlayButton.h"
#include "src/Lumora/Dialogs/ILMDialogs.h"

namespace nimbrel {

class LMDlgMessage final : public ILMDlgMessage {
  public:
    explicit LMDlgMessage(engine::NativeOverlay& overlay);

    std::shared_ptr<engine::OverlayClip> MC() const override { return clip_; }
    std::string Header() const override { return header_->text(); }
    void SetHeader(const std::string& text) override { header_->setText(text); }
    std::string Message() const override { return message_->text(); }
    void SetMessage(const std::string& text) override { message_->setText(text); }
    // Leaves the button's enabled state alone. After EnableTryAgain(false), both this and
    // EnableTryAgain(true) are needed, in either order.
    void OnTryAgain(std::function<void()> handler) override { onTryAgain_ = std::move(handler); }
    void OnBackToMain(std::function<void()> handler) override { onBackToMain_ = std::move(handler); }
    void EnableTryAgain(bool enable = true) override;
    void EnableBackToMain(bool enable = true) override;

    engine::OverlayButton& tryAgainButton() { return *tryAgain_; }
    engine::OverlayButton& backToMainButton() { return *backToMain_; }
    bool hasTryAgainHandler() const { return static_cast<bool>(onTryAgain_); }
    bool hasBackToMainHandler() const { return static_cast<bool>(onBackToMain_); }

  private:
    // Shared with callers through MC. The button listeners point back to this object, so take the
    // clip off display before the dialog is destroyed.
    std::shared_ptr<engine::OverlayClip> clip_;
    std::shared_ptr<engine::TextField> header_, message_;
    std::shared_ptr<engine::OverlayButton> tryAgain_, backToMain_;
    std::function<void()> onTryAgain_, onBackToMain_;
};

}  // namespace nimbrel

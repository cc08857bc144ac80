/*
 * Lays out the message panel and passes presses of its two buttons to one handler each. Disabling
 * a button dims it and also drops its handler, so a handler meant for one problem cannot fire for
 * the next.
 */
#include "src/Lumora/Dialogs/LMDlgMessage.h"

#include "engine/display/Image.h"
#include "src/Assets.h"

namespace nimbrel {

namespace {

engine::Texture art(std::string_view file) {
    return Assets::getTexture("ui/dialogs/" + std::string(file));
}

constexpr double kDisabledAlpha = 0.3;

void setButton(engine::OverlayButton& button, bool enable) {
    button.setEnabled(enable, kDisabledAlpha);
}

}  // namespace

LMDlgMessage::LMDlgMessage(engine::NativeOverlay& overlay) {
    clip_ = std::make_shared<engine::OverlayClip>();
    clip_->addNamed("panel", std::make_shared<engine::Image>(art("message_panel.png")));
    clip_->setPivotX(300);
    clip_->setPivotY(180);

    header_ = std::make_shared<engine::TextField>(520, 50, "Connection problem", "MyFontVerdana", 28);
    header_->setX(40);
    header_->setY(24);
    header_->setHAlign(engine::HAlign::Center);
    header_->setBold(true);
    clip_->addNamed("header_txt", header_);
    message_ = std::make_shared<engine::TextField>(520, 180, "", "MyFontVerdana", 18);
    message_->setX(40);
    message_->setY(84);
    message_->setHAlign(engine::HAlign::Center);
    message_->setWordWrap(true);
    clip_->addNamed("message_txt", message_);

    tryAgain_ = std::make_shared<engine::OverlayButton>(overlay.focus(), art("try_again_btn.png"));
    tryAgain_->setX(40);
    tryAgain_->setY(280);
    clip_->addNamed("tryAgain_btn", tryAgain_);
    backToMain_ = std::make_shared<engine::OverlayButton>(overlay.focus(), art("back_to_main_btn.png"));
    backToMain_->setX(320);
    backToMain_->setY(280);
    clip_->addNamed("backToMain_btn", backToMain_);
    tryAgain_->setTabIndex(1);
    backToMain_->setTabIndex(1);

    tryAgain_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) {
        e.stopPropagation();
        // The handler may itself call EnableTryAgain(false), which empties onTryAgain_. Running a
        // copy keeps the function alive until it returns.
        if (auto handler = onTryAgain_) handler();
    });
    backToMain_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) {
        e.stopPropagation();
        if (auto handler = onBackToMain_) handler();
    });
}

// Enabling does not bring a handler back: after false and then true the button can be pressed, but
// does nothing until OnTryAgain is called again.
void LMDlgMessage::EnableTryAgain(bool enable) {
    setButton(*tryAgain_, enable);
    if (!enable) onTryAgain_ = {};
}

// Follows the same rule for its own button and leaves the other one alone, so a caller can offer
// just one way out.
void LMDlgMessage::EnableBackToMain(bool enable) {
    setButton(*backToMain_, enable);
    if (!enable) onBackToMain_ = {};
}

}  // namespace nimbrel

/*
 * Builds the small clip that offers to drop the remembered user, and joins its button to two
 * callbacks: the fixed one given at construction, then the replaceable one set through OnClick.
 */
#include "src/Lumora/Dialogs/LMDlgConnWidget.h"

#include "engine/display/Image.h"
#include "src/Assets.h"

namespace nimbrel {

LMDlgConnWidget::LMDlgConnWidget(engine::NativeOverlay& overlay, std::function<void()> forget)
    : forget_(std::move(forget)) {
    clip_ = std::make_shared<engine::OverlayClip>();
    clip_->addNamed("panel",
                    std::make_shared<engine::Image>(Assets::getTexture("ui/dialogs/connection_widget.png")));
    text_ = std::make_shared<engine::TextField>(165, 50, "Not You", "MyFontVerdana", 18);
    text_->setX(10);
    text_->setVAlign(engine::VAlign::Center);
    clip_->addNamed("notYou_txt", text_);
    button_ = std::make_shared<engine::OverlayButton>(overlay.focus(),
                                                      Assets::getTexture("ui/dialogs/click_here_btn.png"));
    button_->setX(175);
    button_->setY(5);
    button_->setTabIndex(-1);
    clip_->addNamed("clickHere_btn", button_);
    button_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) {
        e.stopPropagation();
        if (forget_) forget_();
        // The handler is copied before it is called, so one that replaces itself through OnClick
        // does not destroy the function still running.
        if (auto handler = onClick_) handler();
    });
}

}  // namespace nimbrel

#include "engine/display/Button.h"

#include "engine/display/Image.h"
#include "engine/display/TextField.h"
#include "engine/display/Touch.h"

namespace engine {

Button::Button(Texture upState, std::string text, Texture downState)
    : up_(std::move(upState)), down_(downState.valid() ? std::move(downState) : up_), text_(std::move(text)) {
    body_ = std::make_shared<Image>(up_);
    addChild(body_);
    if (!text_.empty()) setText(text_);
    // The listener belongs to the button, so `this` outlives every call of it.
    addEventListener(Event::TOUCH, [this](Event& e) {
        if (auto* te = e.as<TouchEvent>()) handleTouch(*te);
    });
}

void Button::handleTouch(const TouchEvent& te) {
    const auto touch = te.getTouch(*this);
    if (!touch || touch->phase == TouchPhase::Hover) {
        // A hover, or a touch elsewhere: not held.
        if (down_state_) {
            down_state_ = false;
            showState();
        }
    } else {
        // Over the button means: the point under the finger now hits this button.
        const bool over = hitTest(touch->location(*this)) != nullptr;
        down_state_ = over && touch->phase != TouchPhase::Ended;
        showState();
        if (touch->phase == TouchPhase::Ended && over) dispatchEventWith(Event::TRIGGERED, true);
    }
    onTouch(te);
}

void Button::setUpState(Texture t) {
    up_ = std::move(t);
    showState();
}

void Button::setDownState(Texture t) {
    down_ = std::move(t);
    showState();
}

void Button::setText(std::string text) {
    text_ = std::move(text);
    if (!label_) {
        label_ = std::make_shared<TextField>(up_.width(), up_.height(), text_);
        label_->setTouchable(false);
        addChild(label_);
    }
    label_->setText(text_);
}

void Button::showState() {
    body_->setTexture(down_state_ ? down_ : up_);
}

}  // namespace engine

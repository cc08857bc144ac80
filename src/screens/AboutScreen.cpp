/*
 * Lays out a heading, a scroll bar and a Back button around a long text, and keeps bar and text in
 * step both ways. While the screen is active, each frame turns the text's scroll position into the
 * thumb's height, and a touch on the thumb or track is turned back into a scroll position.
 * Activation and deactivation pair up around each showing: they add and remove the text box and
 * the listeners. Back deactivates the screen and then sends the request given at construction.
 */
#include "src/screens/AboutScreen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Numbers.h"
#include "engine/display/Touch.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/events/NavigationEvent.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {
using GC = GameConstants;

// The thumb's y runs from 250 to 490: the top plus the travel times the scrolled fraction.
constexpr double kThumbTop = 250;
constexpr double kThumbTravel = 240;

engine::Texture screenTexture(const std::string& name) {
    auto t = Assets::getScreenAtlas().texture(name);
    if (!t) throw std::runtime_error("screen atlas: no texture " + name);
    return *t;
}

// NaN becomes 0: when there is nothing to scroll, position over maximum is 0/0, and the thumb then
// rests at the top.
double clamp01(double f) {
    return f == f ? std::clamp(f, 0.0, 1.0) : 0.0;
}
}  // namespace

TextScreen::TextScreen(GameContext& context, std::string text, const std::string& heading, double headingX,
                       std::uint32_t backRequest)
    : app_(context.app()), data_(context.data()), backRequest_(backRequest) {
    addChild(std::make_shared<engine::Image>(screenTexture("about screen/BCG")));
    heading_ = std::make_shared<engine::Image>(screenTexture(heading));
    heading_->setPosition(headingX, 130);
    addChild(heading_);
    track_ = std::make_shared<engine::Image>(screenTexture("about screen/01_mobile"));
    track_->setPosition(853, 245);
    addChild(track_);
    auto frames = Assets::getScreenAtlas().textures("about screen/scrollbar_mobile");
    if (frames.empty()) throw std::runtime_error("screen atlas: no textures about screen/scrollbar_mobile");
    thumb_ = std::make_shared<engine::MovieClip>(std::move(frames), 1);
    thumb_->pause();  // shown, never played
    thumb_->setPosition(853, kThumbTop);
    addChild(thumb_);
    back_ = std::make_shared<HoverButton>(screenTexture("about screen/Back 01"), "",
                                          screenTexture("about screen/Back 03"),
                                          screenTexture("about screen/Back 02"));
    back_->setPosition(20, 650);
    back_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { onBack(); });
    addChild(back_);
    // Made here but put on the display list only by activate, which also replaces this size and
    // place with ones fitted to the device.
    text_ = std::make_shared<engine::ScrollText>(GC::TEXT_WIDTH, GC::TEXT_HEIGHT, std::move(text),
                                                 "MyFontName", 24, engine::kBlack);
    text_->setHAlign(engine::HAlign::Center);
    text_->setPosition(300, 230);
    setVisible(false);
}

void TextScreen::activate() {
    calls_.push_back("activate");
    setVisible(true);
    addChild(text_);  // on top of everything else
    // Fitted to the device's aspect: k is 1 at 4:3 and 0.75 at 16:9.
    const double k = (1024.0 * data_.currentScreenHeight) / (double(data_.currentScreenWidth) * 768.0);
    // At 16:9 the top edge becomes ceil(230 × 0.75) = 173, and the height shrinks by the same
    // factor before the 10 comes off.
    text_->setBoxSize(GC::TEXT_WIDTH, std::ceil(GC::TEXT_HEIGHT * k) - 10);
    text_->setPosition(300, std::ceil(230 * k));
    // A repeated activate must not add the listeners again: the first ids would be overwritten and
    // deactivate could no longer remove them.
    if (!listening_) {
        frameListener_ =
            addEventListener(engine::Event::ENTER_FRAME, [this](engine::Event&) { updateThumb(); });
        thumbListener_ =
            thumb_->addEventListener(engine::Event::TOUCH, [this](engine::Event& e) { onBarTouch(e); });
        trackListener_ =
            track_->addEventListener(engine::Event::TOUCH, [this](engine::Event& e) { onBarTouch(e); });
    }
    listening_ = true;
    updateThumb();
}

void TextScreen::deactivate() {
    calls_.push_back("deactivate");
    text_->removeFromParent();
    setVisible(false);
    removeEventListener(frameListener_);
    thumb_->removeEventListener(thumbListener_);
    track_->removeEventListener(trackListener_);
    frameListener_ = thumbListener_ = trackListener_ = 0;
    listening_ = false;
}

void TextScreen::updateThumb() {
    // Half scrolled gives y = 250 + floor(240 × 0.5) = 370.
    const double f = clamp01(text_->verticalScrollPosition() / text_->maxVerticalScrollPosition());
    thumb_->setY(kThumbTop + std::floor(kThumbTravel * f));
}

void TextScreen::onBarTouch(engine::Event& e) {
    auto* te = e.as<engine::TouchEvent>();
    if (!te) return;
    // A touch on the bar, in any phase; a hovering pointer is not a touch.
    const engine::DisplayObject& on = e.currentTarget() == thumb_.get()
                                          ? static_cast<engine::DisplayObject&>(*thumb_)
                                          : static_cast<engine::DisplayObject&>(*track_);
    const auto t = te->getTouch(on);
    if (!t || t->phase == engine::TouchPhase::Hover) return;
    // A scroll still under way, such as the one the credits start, would carry the text off from
    // the touched place.
    text_->stopScrolling();
    // Aims the thumb's middle, not its top, at the touch: with a thumb 40 high, y = 390 gives (390
    // − 250 − 20) / 240 = 0.5. Touches beyond either end clamp to 0 or 1. The thumb itself moves
    // at the next updateThumb.
    const double f = clamp01((t->location(*this).y - kThumbTop - thumb_->height() / 2) / kThumbTravel);
    text_->setVerticalScrollPosition(std::ceil(f * text_->maxVerticalScrollPosition()));
}

void TextScreen::onBack() {
    if (!listening_) return;
    if (data_.isSFXOn)
        SoundManager::getInstance().playSound(
            "Hit" + std::to_string(std::max(1, engine::randomInt1(app_.random().next(), 3))));
    setTouchable(false);
    // Closed before the request goes out, so its handler finds the screen hidden and without its
    // listeners.
    deactivate();
    NavigationEvent request({backRequest_, false});
    dispatchEvent(request);
}

AboutScreen::AboutScreen(GameContext& context, std::string text)
    : TextScreen(context, std::move(text), "about screen/About", 350, GameConstants::TITLE) {}

}  // namespace nimbrel

/*
 * Implements a single-line text field with caret, selection, scrolling and optional masking. Text
 * is stored as decoded characters, and caret, anchor and scroll are indexes into it; UTF-8 is used
 * only at the borders. Keys and typed text arrive from the focus manager, touches from the display
 * list. Editing changes only this state, and the layout step run before each render brings the
 * label, selection bar and caret bar into line with it. User edits dispatch CHANGE, while setting
 * the text from code does not.
 */
#include "engine/overlay/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Application.h"
#include "engine/display/Image.h"
#include "engine/display/Quad.h"
#include "engine/display/Touch.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/overlay/FocusManager.h"
#include "engine/overlay/Utf8.h"

namespace engine {

namespace {
constexpr std::uint32_t kSelectionColor = 0x3399FF;
constexpr double kSelectionAlpha = 0.45;
constexpr double kCaretWidth = 2;
constexpr double kBlinkMs = 530;  // on for this long, then off as long
}  // namespace

InputField::InputField(FocusManager& focus, double width, double height, Texture background)
    : Focusable(focus), w_(width), h_(height) {
    if (background.valid()) {
        auto image = std::make_shared<Image>(std::move(background));
        image->setWidth(width);
        image->setHeight(height);
        background_ = image;
    } else {
        background_ = std::make_shared<Quad>(width, height, kWhite);
    }
    addChild(background_);
    selection_ = std::make_shared<Quad>(0, height * 0.6, kSelectionColor);
    selection_->setAlpha(kSelectionAlpha);
    selection_->setVisible(false);
    // Children are added back to front: the selection lies over the background but under the text,
    // and the caret is on top.
    addChild(selection_);
    label_ =
        std::make_shared<TextField>(width - 2 * padding_, height, "", "MyFontVerdana", height * 0.45, kBlack);
    label_->setHAlign(HAlign::Left);
    label_->setWordWrap(false);
    label_->setX(padding_);
    addChild(label_);
    caretBar_ = std::make_shared<Quad>(kCaretWidth, height * 0.6, kBlack);
    caretBar_->setVisible(false);
    addChild(caretBar_);
    // Only the background takes touches, so the moving parts never become touch targets
    // themselves.
    for (auto* part :
         {background_.get(), static_cast<DisplayObject*>(selection_.get()),
          static_cast<DisplayObject*>(label_.get()), static_cast<DisplayObject*>(caretBar_.get())})
        part->setTouchable(part == background_.get());
    // The listener belongs to the field, so `this` outlives every call of it.
    addEventListener(Event::TOUCH, [this](Event& e) {
        if (auto* te = e.as<TouchEvent>()) handleTouch(*te);
    });
}

std::string InputField::text() const {
    return utf8::encode(text_);
}

void InputField::setText(const std::string& text) {
    text_ = utf8::decode(text);
    caret_ = anchor_ = length();
}

std::string InputField::shownText() const {
    // One asterisk per stored character keeps caret and scroll indexes valid for masked text.
    return masked_ ? std::string(text_.size(), '*') : utf8::encode(text_);
}

void InputField::setSelection(int begin, int end) {
    // The anchor stays put while the caret moves, so begin may be greater than end: 5 and 2 select
    // backwards with the caret at 2.
    anchor_ = std::clamp(begin, 0, length());
    caret_ = std::clamp(end, 0, length());
}

void InputField::setReadOnly(bool on) {
    readOnly_ = on;
    // The wish for typed text may have changed with the flag, so the platform's text input is
    // brought up to date at once.
    if (focusManager()) focusManager()->refreshTextInput();
}

void InputField::setSelectable(bool on) {
    selectable_ = on;
    if (!on) {
        anchor_ = caret_;
        if (hasFocus()) focusManager()->setFocus(nullptr);
    }
}

void InputField::setMasked(bool on) {
    masked_ = on;
}

void InputField::setPadding(double p) {
    padding_ = std::max(0.0, p);
    label_->setX(padding_);
    label_->setBoxSize(std::max(1.0, w_ - 2 * padding_), h_);
}

void InputField::focusIn() {
    if (!selectable_) anchor_ = caret_;
    restartBlink();
}

void InputField::restartBlink() {
    // Restarting the phase keeps the caret visible right after input.
    if (focusManager()) blinkStartMs_ = focusManager()->nowMs();
}

void InputField::focusOut() {}

void InputField::keyDown(const KeyEvent& key) {
    restartBlink();
    switch (key.key()) {
        case Key::Backspace:
            if (readOnly_) return;
            if (selectionBegin() == selectionEnd()) {
                if (caret_ == 0) return;
                // With nothing selected, the character before the caret becomes the selection, so
                // the same replacement deletes it. A caret at 3 removes the character at index 2.
                anchor_ = caret_ - 1;
            }
            replaceSelection({});
            changed();
            break;
        case Key::Left:
        case Key::Right: {
            const bool left = key.key() == Key::Left;
            // Shift moves only the caret and leaves the anchor, which grows or shrinks the
            // selection.
            if (key.shift() && selectable_) {
                caret_ = std::clamp(caret_ + (left ? -1 : 1), 0, length());
            } else if (selectionBegin() != selectionEnd()) {
                // An existing selection collapses to its left or right end without a further step.
                caret_ = anchor_ = left ? selectionBegin() : selectionEnd();
            } else {
                caret_ = anchor_ = std::clamp(caret_ + (left ? -1 : 1), 0, length());
            }
            break;
        }
        default:
            break;
    }
}

void InputField::textInput(const std::string& typed) {
    if (readOnly_) return;
    std::u32string add;
    for (char32_t c : utf8::decode(typed))
        if (c >= 0x20 && c != 0x7F) add.push_back(c);  // control characters are not text
    if (maxChars_ > 0) {
        // Selected characters are about to be replaced, so they do not count against the limit.
        // With a limit of 10, length 8 and 3 selected, 5 are kept and at most 5 typed characters
        // go in; the rest are cut off. A limit of 0 or less means none.
        const int kept = length() - (selectionEnd() - selectionBegin());
        const int room = std::max(0, maxChars_ - kept);
        if (static_cast<int>(add.size()) > room) add.resize(static_cast<std::size_t>(room));
    }
    // If filtering leaves nothing, the selection stays and no CHANGE is sent.
    if (add.empty()) return;
    replaceSelection(add);
    restartBlink();
    changed();
}

void InputField::replaceSelection(const std::u32string& with) {
    // Both ends are read first, because the caret and anchor they depend on change below.
    const int b = selectionBegin(), e = selectionEnd();
    text_.replace(static_cast<std::size_t>(b), static_cast<std::size_t>(e - b), with);
    caret_ = anchor_ = b + static_cast<int>(with.size());
}

void InputField::changed() {
    dispatchEventWith(CHANGE);
}

void InputField::handleTouch(const TouchEvent& e) {
    const auto touch = e.getTouch(*this);
    if (!touch || !selectable_ || !focusManager()) return;
    if (touch->phase == TouchPhase::Began) {
        focusManager()->setFocus(this);
        // Focus listeners may have changed the text, so the scroll position is settled before the
        // touch is turned into an index.
        layout();
        caret_ = anchor_ = indexAt(touch->location(*this).x);
        restartBlink();
    } else if (touch->phase == TouchPhase::Moved && hasFocus()) {
        layout();
        // The anchor stays where the touch began, so dragging selects.
        caret_ = indexAt(touch->location(*this).x);
    }
}

// Gives the width of the shown characters from one index up to but not including the other; an
// empty or reversed range, or a missing font, gives 0.
double InputField::measure(int from, int to) {
    if (to <= from) return 0;
    Font* font = FontRegistry::instance().font(
        label_->fontName(), static_cast<int>(std::lround(label_->fontSize())), label_->bold());
    if (!font) return 0;
    const std::string shown = shownText();
    // Masked text is ASCII, so character and byte indexes agree there.
    const std::string part =
        masked_ ? shown.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))
                : utf8::encode(std::u32string_view(text_).substr(static_cast<std::size_t>(from),
                                                                 static_cast<std::size_t>(to - from)));
    return FontRegistry::measure(font, part).width;
}

// Finds the character boundary nearest to the point, starting at the first visible character. With
// characters 10 wide and the point 17 in, the distances are 17, 7 and 3, so the caret goes after
// the second. On a tie the earlier boundary wins.
int InputField::indexAt(double localX) {
    const double x = localX - padding_;
    int best = scroll_;
    double bestDistance = std::abs(x);
    for (int i = scroll_ + 1; i <= length(); ++i) {
        const double d = std::abs(measure(scroll_, i) - x);
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return best;
}

void InputField::layout() {
    const double inner = std::max(1.0, w_ - 2 * padding_);
    // The text may have become shorter since the last layout, so the old scroll index is brought
    // back into range before measuring from it.
    scroll_ = std::clamp(scroll_, 0, length());
    if (measure(0, length()) <= inner) scroll_ = 0;
    if (caret_ < scroll_) scroll_ = caret_;
    // Scrolls just far enough for the caret to fit. With an inner width of 100, characters 10 wide
    // and the caret at 12, at most 9 characters fit in 98, so scrolling from 0 stops at 3.
    while (scroll_ < caret_ && measure(scroll_, caret_) > inner - kCaretWidth)
        ++scroll_;
    const std::string shown = shownText();
    label_->setText(masked_
                        ? shown.substr(static_cast<std::size_t>(scroll_))
                        : utf8::encode(std::u32string_view(text_).substr(static_cast<std::size_t>(scroll_))));
    const bool focused = hasFocus();
    const double barHeight = label_->fontSize() * 1.3;
    const double top = (h_ - barHeight) / 2;
    caretBar_->setSize(kCaretWidth, barHeight);
    caretBar_->setColor(label_->color());
    caretBar_->setPosition(padding_ + std::min(inner - kCaretWidth, measure(scroll_, caret_)), top);
    // The focus test must come first, since the manager can be null without it. A cycle lasts 1060
    // ms: 600 ms after a restart the caret is off, and at 1100 ms it is on again.
    const bool blinkOn =
        focused && std::fmod(focusManager()->nowMs() - blinkStartMs_, 2 * kBlinkMs) < kBlinkMs;
    caretBar_->setVisible(focused && !readOnly_ && blinkOn);
    // Only the visible part of the selection is drawn: its start is held at the scroll position
    // and its right edge at the inner width.
    const int b = std::max(selectionBegin(), scroll_), e = selectionEnd();
    const double left = measure(scroll_, b), right = std::min(inner, measure(scroll_, e));
    selection_->setSize(std::max(0.0, right - left), barHeight);
    selection_->setPosition(padding_ + left, top);
    selection_->setVisible(focused && selectable_ && e > b && right > left);
}

void InputField::render(RenderBatch& batch, const Matrix& toTarget, double alpha) {
    // Laying out here lets setters and edits skip it, and lets the caret blink without a timer.
    layout();
    DisplayObjectContainer::render(batch, toTarget, alpha);
}

}  // namespace engine

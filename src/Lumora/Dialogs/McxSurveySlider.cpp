/*
 * Asks for a whole number on a scale by a handle or a press. The constructor builds the fixed
 * parts once; setQuestion fills in the texts and has SetupTheSlider replace the scale and its
 * numbers. A pointer's x becomes a value through snapPointer, and a value becomes a position
 * through the scale's tickX. During a drag just the handle moves; SetValue, on release or on a
 * press, changes the value and the highlighted number.
 */
#include "src/Lumora/Dialogs/McxSurveySlider.h"

#include <algorithm>
#include <string>

#include "engine/core/Numbers.h"
#include "engine/display/Image.h"
#include "engine/display/Touch.h"
#include "engine/gfx/FontRegistry.h"
#include "src/Lumora/Dialogs/McSurveyArt.h"

namespace nimbrel {

namespace {

// Vertical positions are relative to the scale line at y = 0: the prompt spans -250 to -130, the
// end labels start at -80 and the buttons span 96 to 152.
constexpr double kWidth = 760;
constexpr double kPanelTop = -280;
constexpr double kPromptTop = -250;
constexpr double kPromptWidth = 660;
constexpr double kPromptHeight = 120;
constexpr double kPromptSize = 24;
constexpr double kEndLabelWidth = 150;
constexpr double kEndLabelSize = 18;
constexpr double kEndLabelY = -80;
constexpr double kButtonsTop = 96;
constexpr double kNumberOffset = 16;  // numbers are centred this far right of their ticks
// With half the handle's width of 20 this comes to 16, the same as kNumberOffset, so the handle's
// middle stands above the number.
constexpr double kHandleOffset = 6;   // the handle's left edge this far right of its tick

std::int32_t integerOf(const pugi::xml_node& node) {
    return engine::toInt32(engine::toNumber(node.text().as_string()));
}

}  // namespace

McxSurveySlider::McxSurveySlider(engine::NativeOverlay& overlay) : McSurveyDialog(overlay) {
    // The prompt has a fixed height, unlike in the choice dialogs, so the buttons and the panel
    // need not move with its text.
    auto prompt = std::make_shared<engine::TextField>(kPromptWidth, kPromptHeight, "", surveyArt::kFont,
                                                      kPromptSize, surveyArt::kText);
    prompt->setWordWrap(true);
    prompt->setX(-kPromptWidth / 2);
    prompt->setY(kPromptTop);
    prompt->setTouchable(false);
    addNamed("question_txt", prompt);

    // The drawn line runs from -304 to 296, shifted like the numbers so that its ends meet the
    // handle's middle at the outer ticks.
    const double first = SurveySliderScale::kFirstTick + kNumberOffset;
    const double last = first + SurveySliderScale::kLength;
    for (const auto& [name, centre] : {std::pair{"start_txt", first}, std::pair{"end_txt", last}}) {
        auto label =
            std::make_shared<engine::TextField>(kEndLabelWidth, 2 * surveyArt::lineHeight(kEndLabelSize), "",
                                                surveyArt::kFont, kEndLabelSize, surveyArt::kText);
        label->setX(centre - kEndLabelWidth / 2);
        label->setY(kEndLabelY);
        label->setTouchable(false);
        addNamed(name, label);
    }

    auto line = std::make_shared<engine::Quad>(last - first, 6, surveyArt::kPanelEdge);
    line->setX(first);
    // Half the line's thickness of 6 centres it on y = 0.
    line->setY(-3);
    line->setTouchable(false);
    addNamed("line", line);
    // An invisible strip over the scale takes the presses on it.
    track_ = std::make_shared<engine::Quad>(SurveySliderScale::kLength + 2 * kHandleWidth, 64);
    // The strip spans -330 to 310 and so covers the handle's whole travel, -314 to 306.
    track_->setX(SurveySliderScale::kFirstTick - kHandleWidth / 2);
    track_->setY(-32);
    track_->setAlpha(0);
    addNamed("track", track_);
    track_->addEventListener(engine::Event::TOUCH, [this](engine::Event& e) {
        const auto* te = e.as<engine::TouchEvent>();
        if (!te) return;
        // Just the start of a touch counts; sliding on along the strip changes nothing.
        const auto touch = te->getTouch(*track_, engine::TouchPhase::Began);
        if (!touch) return;
        // Taken in this clip's coordinates, the ones the scale works in. A press that gives the
        // current value is skipped.
        if (const std::int32_t v = snapPointer(touch->location(*this).x); v != value_) SetValue(v);
    });

    handle_ = std::make_shared<engine::DragHandle>(std::make_shared<engine::Image>(surveyArt::button(
        static_cast<int>(kHandleWidth), static_cast<int>(kHandleHeight), "", surveyArt::kText)));
    // The drag listeners below place the handle, so that it jumps from tick to tick and doesn't
    // glide with the pointer.
    handle_->setFollowsPointer(false);
    handle_->setY(-kHandleHeight / 2);
    addNamed("_handle", handle_);
    // The listeners belong to the handle, which belongs to this clip.
    handle_->addEventListener(engine::DragHandle::DRAG_MOVE, [this](engine::Event& e) {
        // Leaves value_ and the highlighted number alone until the handle is let go.
        if (const auto* d = e.as<engine::DragEvent>()) placeHandle(snapPointer(d->pointer().x));
    });
    handle_->addEventListener(engine::DragHandle::DRAG_END, [this](engine::Event& e) {
        if (const auto* d = e.as<engine::DragEvent>()) SetValue(snapPointer(d->pointer().x));
    });

    placeButtons(kButtonsTop, true, true);
    // Set once, since nothing in a question changes the panel's height.
    setPanel(kWidth, kPanelTop, kButtonsTop + kButtonHeight + 30);
}

void McxSurveySlider::setQuestion(const pugi::xml_node& question, bool canSkip) {
    questionText().setText(question.child("Prompt").text().as_string());
    setQ_ID(question.attribute("ID").as_string());
    part<engine::TextField>("start_txt").setText(question.child("MinValueText").text().as_string());
    part<engine::TextField>("end_txt").setText(question.child("MaxValueText").text().as_string());
    // Also resets the value, so nothing carries over from an earlier question.
    SetupTheSlider(integerOf(question.child("MinValue")), integerOf(question.child("MaxValue")));
    placeButtons(kButtonsTop, canSkip, true);
}

void McxSurveySlider::SetupTheSlider(std::int32_t minimum, std::int32_t maximum) {
    // The old numbers must leave the clip before the vector is cleared, while their pointers are
    // still at hand.
    for (const auto& label : labels_)
        removeChild(label.get());
    labels_.clear();
    scale_ = SurveySliderScale(minimum, maximum);

    engine::Font* font =
        engine::FontRegistry::instance().font(surveyArt::kFont, static_cast<int>(kLabelSize), false);
    const double height = surveyArt::lineHeight(kLabelSize);
    // Below the handle, so presses on the handle start a drag.
    const int at = childIndex(handle_.get());
    for (std::int64_t i = 0; i < scale_.count(); ++i) {
        const auto value = static_cast<std::int32_t>(scale_.minimum() + i);
        const std::string text = std::to_string(value);
        // Four points of room beyond the measured text. Without a font a character counts as a
        // full 14 points, so "10" gets 32.
        const double width =
            (font ? engine::FontRegistry::measure(font, text).width : kLabelSize * text.size()) + 4;
        auto label = std::make_shared<engine::TextField>(width, height, text, surveyArt::kFont, kLabelSize,
                                                         kNormalColor);
        label->setWordWrap(false);
        label->setTouchable(false);
        const double tick = scale_.tickX(value);
        label->setX(20 + tick - width / 2);
        label->setY(-24 + height / 2);
        // Each insertion pushes the handle up by one, so counting on from its first index keeps
        // the numbers in order and below it.
        addChildAt(label, at + static_cast<int>(i));
        labels_.push_back(std::move(label));
    }
    // Besides choosing the value, this gives the new numbers their colour, scale, pivot and final
    // position.
    SetValue(scale_.initialValue());
}

engine::TextField* McxSurveySlider::numberLabel(std::int32_t value) const {
    // Widened to 64 bits, as the difference of two 32-bit values can overflow. Before the first
    // SetupTheSlider there are no labels, and the result is null for any value.
    const std::int64_t i = std::int64_t{value} - scale_.minimum();
    if (i < 0 || i >= static_cast<std::int64_t>(labels_.size())) return nullptr;
    return labels_[static_cast<std::size_t>(i)].get();
}

void McxSurveySlider::placeHandle(std::int32_t value) {
    handle_->setX(scale_.tickX(value) + kHandleOffset);
}

void McxSurveySlider::SetValue(std::int32_t value) {
    // The value is clamped first, so value_ stays on the scale and the loop finds a number to
    // highlight.
    value_ = std::clamp(value, scale_.minimum(), scale_.maximum());
    placeHandle(value_);
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        auto& label = *labels_[i];
        const auto v = static_cast<std::int32_t>(scale_.minimum() + static_cast<std::int64_t>(i));
        const bool chosen = v == value_;
        label.setColor(chosen ? kHighlightColor : kNormalColor);
        // With the pivot in the middle, a number grows from 1.5 to 1.8 around its centre, and the
        // x and y below place that centre.
        label.setPivotX(label.boxWidth() / 2);
        label.setPivotY(label.boxHeight() / 2);
        label.setScale(chosen ? kHighlightScale : kNormalScale);
        label.setX(kNumberOffset + scale_.tickX(v));
        label.setY(50);
    }
}

// Takes off half the handle's width, so a pointer on the handle is read nearer to its left edge,
// which tickX places. On a scale of 0 to 10 the ticks are 60 apart: a pointer at -304 becomes -314
// and gives 0, one at -280 becomes -290, halfway, and gives 1.
std::int32_t McxSurveySlider::snapPointer(double x) const {
    return scale_.snap(x - kHandleWidth / 2);
}

void McxSurveySlider::submitPressed() {
    answer(value_, true);
}

void McxSurveySlider::skipPressed() {
    // Sends 0 even when the scale doesn't contain it.
    answer(0, false);
}

}  // namespace nimbrel

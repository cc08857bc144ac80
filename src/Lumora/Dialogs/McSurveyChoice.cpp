/*
 * Fills and lays out a choice question on parts that are reused from one question to the next. The
 * constructor makes the prompt and the labels; the subclass must then give every slot a control
 * through setControl before setQuestion is called. setQuestion sets the texts first, because their
 * wrapped heights decide where the controls, the buttons and the panel's lower edge go.
 */
#include "src/Lumora/Dialogs/McSurveyChoice.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Numbers.h"
#include "src/Lumora/Dialogs/McSurveyArt.h"

namespace nimbrel {

namespace {

// Slots count from 0 but names from 1: slot 0 with "btn" is "opt1_btn".
std::string slotName(int slot, const char* kind) {
    return "opt" + std::to_string(slot + 1) + "_" + kind;
}

// Resizes `field` to hold `text` wrapped at its width and returns its new height.
double fit(engine::TextField& field, const std::string& text, double size) {
    field.setText(text);
    const double height = surveyArt::lineCount(text, field.boxWidth(), size) * surveyArt::lineHeight(size);
    field.setBoxSize(field.boxWidth(), height);
    return height;
}

}  // namespace

McSurveyChoice::McSurveyChoice(engine::NativeOverlay& overlay, bool submitOnRight)
    : McSurveyDialog(overlay), submitOnRight_(submitOnRight) {
    auto prompt = surveyArt::wrappedText("", kPromptWidth, kPromptSize, engine::HAlign::Center);
    prompt->setX(-kPromptWidth / 2);
    prompt->setY(kPromptTop);
    addNamed("question_txt", prompt);
    for (int i = 0; i < kSlots; ++i) {
        auto label = surveyArt::wrappedText("", kLabelWidth, kLabelSize, engine::HAlign::Left);
        label->setX(kLabelX);
        labels_[static_cast<std::size_t>(i)] = label;
        addNamed(slotName(i, "txt"), label);
    }
}

// Sets just the x; the y depends on the texts and is set by setQuestion. A slot out of range
// throws.
void McSurveyChoice::setControl(int slot, std::shared_ptr<engine::ToggleControl> control) {
    control->setX(kControlX);
    controls_.at(static_cast<std::size_t>(slot)) = control;
    addNamed(slotName(slot, "btn"), std::move(control));
}

void McSurveyChoice::setQuestion(const pugi::xml_node& question, bool canSkip) {
    // Checked before anything changes, so a throw leaves the dialog as it was.
    for (const auto& c : controls_)
        if (!c) throw std::logic_error("a survey choice dialog is missing a control");
    setQ_ID(question.attribute("ID").as_string());
    const std::string promptText = question.child("Prompt").text().as_string();
    auto& prompt = questionText();
    fit(prompt, promptText, kPromptSize);
    promptLines_ = surveyArt::lineCount(promptText, kPromptWidth, kPromptSize);

    int filled = 0;
    for (const auto& option : question.child("Options").children("Option")) {
        if (filled == kSlots) break;
        const auto i = static_cast<std::size_t>(filled++);
        ids_[i] = engine::toInt32(engine::toNumber(option.attribute("ID").as_string()));
        fit(*labels_[i], option.text().as_string(), kLabelSize);
        controls_[i]->setVisible(true);
        controls_[i]->setSelected(false);
        labels_[i]->setVisible(true);
    }
    // A slot left over from a longer question must lose its selection too, not just be hidden: the
    // multiple-choice dialog's boxChanged looks at selection without asking for visibility.
    for (int i = filled; i < kSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        ids_[s] = 0;
        controls_[s]->setVisible(false);
        controls_[s]->setSelected(false);
        labels_[s]->setVisible(false);
    }

    // Down the dialog: the first control below the prompt with room that shrinks as the prompt
    // grows, each further one below the one before; every label centred on its control.
    double bottom = prompt.y() + prompt.boxHeight();
    // Stays 0 when there are no options, which puts the buttons 40 below the prompt.
    double lastHalfLabel = 0;
    for (int i = 0; i < filled; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const double halfLabel = labels_[s]->boxHeight() / 2;
        // One prompt line leaves 90 above the first option, two leave 60, three or more 30.
        const double gap = i == 0 ? std::max((4 - promptLines_) * 30.0, 30.0) : 10.0;
        // Half the label is added because a tall label reaches above its control. With bottom 100,
        // a label 48 high and a gap of 10, the control spans 134 to 166 and the label 126 to 174,
        // both centred on 150.
        const double top = bottom + halfLabel + gap;
        controls_[s]->setY(top);
        labels_[s]->setY(top + kControlSize / 2 - halfLabel);
        bottom = top + kControlSize;
        lastHalfLabel = halfLabel;
    }
    // The last label may reach below its control, so its half height keeps the buttons clear of
    // it.
    const double buttonsTop = bottom + lastHalfLabel + 40;
    placeButtons(buttonsTop, canSkip, submitOnRight_);
    setPanel(kWidth, 0, buttonsTop + kButtonHeight + 30);
    // Nothing is chosen yet, so Submit goes off whatever state the previous question left it in.
    setSubmitEnabled(false);
}

}  // namespace nimbrel

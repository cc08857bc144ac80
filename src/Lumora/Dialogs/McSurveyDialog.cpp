/*
 * Holds the buttons, the panel and the answer path that the survey dialogs share. A triggered
 * button calls the subclass's submitPressed or skipPressed, which passes a value to answer; that
 * adds the question id and calls the handler. Subclasses call placeButtons and setPanel
 * themselves, since the positions depend on their content.
 */
#include "src/Lumora/Dialogs/McSurveyDialog.h"

#include "src/Lumora/Dialogs/McSurveyArt.h"

namespace nimbrel {

McSurveyDialog::McSurveyDialog(engine::NativeOverlay& overlay) {
    const int w = static_cast<int>(kButtonWidth), h = static_cast<int>(kButtonHeight);
    submit_ = std::make_shared<engine::OverlayButton>(overlay.focus(),
                                                      surveyArt::button(w, h, "Submit", surveyArt::kSubmit));
    submit_->setDisabledState(
        surveyArt::button(w, h, "Submit", surveyArt::kDisabled, surveyArt::kDisabledText));
    skip_ = std::make_shared<engine::OverlayButton>(overlay.focus(),
                                                    surveyArt::button(w, h, "Skip", surveyArt::kSkip));
    addNamed("submit_btn", submit_);
    addNamed("skip_btn", skip_);
    // The listeners belong to the buttons, which belong to this clip: `this` outlives them.
    submit_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) {
        e.stopPropagation();
        // Needs the dialog to be owned by a shared_ptr by the time a button is pressed.
        const auto keep = shared_from_this();  // the handler may let go of the dialog
        submitPressed();
    });
    skip_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) {
        e.stopPropagation();
        const auto keep = shared_from_this();
        skipPressed();
    });
}

void McSurveyDialog::setPanel(double width, double top, double bottom) {
    // A repeated call replaces the earlier panel, so panels don't pile up as questions change.
    if (panel_) removeChild(panel_.get());
    panel_ = surveyArt::panel(width, bottom - top);
    panel_->setX(-width / 2);
    panel_->setY(top);
    panel_->setName("panel");
    addChildAt(panel_, 0);
    setPivotX(0);
    // The slider's panel from -280 to 182 gives a pivot of -49.
    setPivotY((top + bottom) / 2);
}

void McSurveyDialog::placeButtons(double y, bool canSkip, bool submitOnRight) {
    submit_->setY(y);
    skip_->setY(y);
    skip_->setVisible(canSkip);
    if (!canSkip) {
        submit_->setX(-kButtonWidth / 2);
        return;
    }
    // The left button spans -210 to -30, the right one 30 to 210.
    const double right = kButtonGap, left = -kButtonGap - kButtonWidth;
    submit_->setX(submitOnRight ? right : left);
    skip_->setX(submitOnRight ? left : right);
}

void McSurveyDialog::answer(nlohmann::json value, bool answered) {
    const nlohmann::json object = {
        {"QuestionID", qID_}, {"Answer", std::move(value)}, {"Skip", answered ? 0 : 1}};
    // Calls a copy, so a handler that sets another handler or drops this one doesn't destroy
    // itself while running. Without a handler the answer goes nowhere.
    if (auto handler = onAnswer_) handler(object, answered);
}

}  // namespace nimbrel

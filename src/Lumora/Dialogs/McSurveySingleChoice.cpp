/*
 * Puts five radio buttons in one group and answers with the id of the chosen one. The group's
 * index is used as the slot number, so the buttons must be made in slot order.
 */
#include "src/Lumora/Dialogs/McSurveySingleChoice.h"

#include "engine/overlay/RadioButton.h"
#include "src/Lumora/Dialogs/McSurveyArt.h"

namespace nimbrel {

McSurveySingleChoice::McSurveySingleChoice(engine::NativeOverlay& overlay)
    : McSurveyChoice(overlay, /*submitOnRight=*/true) {
    for (int i = 0; i < kSlots; ++i)
        setControl(i, std::make_shared<engine::RadioButton>(group_, static_cast<int>(kControlSize),
                                                            surveyArt::kText));
    // The group lives as long as its buttons, which live in this clip.
    group_->addEventListener(engine::RadioGroup::CHANGE, [this](engine::Event&) { setSubmitEnabled(true); });
}

void McSurveySingleChoice::submitPressed() {
    const int slot = group_->selectedIndex();
    // A negative index means no choice, and nothing is sent. The id goes out as a number, not as
    // text.
    if (slot < 0) return;
    answer(optionID(slot), true);
}

void McSurveySingleChoice::skipPressed() {
    answer(optionID(0), false);
}

}  // namespace nimbrel

/*
 * Puts a check box in each slot and joins the ticked ids into one text answer. A change to a box
 * leads to boxChanged, which sets Submit; pressing Submit reads the boxes afresh.
 */
#include "src/Lumora/Dialogs/McSurveyMultipleChoice.h"

#include <string>

#include "engine/overlay/CheckBox.h"
#include "src/Lumora/Dialogs/McSurveyArt.h"

namespace nimbrel {

McSurveyMultipleChoice::McSurveyMultipleChoice(engine::NativeOverlay& overlay)
    : McSurveyChoice(overlay, /*submitOnRight=*/false) {
    for (int i = 0; i < kSlots; ++i) {
        auto box = std::make_shared<engine::CheckBox>(static_cast<int>(kControlSize), surveyArt::kText);
        // The listener belongs to the box, which belongs to this clip.
        box->addEventListener(engine::CheckBox::CHANGE, [this](engine::Event&) { boxChanged(); });
        setControl(i, std::move(box));
    }
}

// Looks at all the boxes, not just the changed one: unticking one must leave Submit enabled while
// another is ticked.
void McSurveyMultipleChoice::boxChanged() {
    bool any = false;
    for (int i = 0; i < kSlots; ++i)
        any = any || option(i).selected();
    setSubmitEnabled(any);
}

void McSurveyMultipleChoice::submitPressed() {
    std::string chosen;
    for (int i = 0; i < kSlots; ++i) {
        if (!option(i).visible() || !option(i).selected()) continue;
        if (!chosen.empty()) chosen += ",";
        chosen += std::to_string(optionID(i));
    }
    // With nothing ticked no answer is sent and the question stays open.
    if (chosen.empty()) return;
    answer(chosen, true);
}

void McSurveyMultipleChoice::skipPressed() {
    // Text, like the submitted answer; a question without options gives "0".
    answer(std::to_string(optionID(0)), false);
}

}  // namespace nimbrel

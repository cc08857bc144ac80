#pragma once
// A multiple-choice question: five check boxes. Submit is enabled while at least one box is
// ticked and sends the ticked options' ids in slot order joined by "," ("3,5"); Skip sends the
// first option's id, as text, as skipped. With Skip shown, Submit is left of the centre line
// and Skip right of it.

#include "src/Lumora/Dialogs/McSurveyChoice.h"

namespace nimbrel {

class McSurveyMultipleChoice final : public McSurveyChoice {
  public:
    explicit McSurveyMultipleChoice(engine::NativeOverlay& overlay);

  protected:
    void submitPressed() override;
    void skipPressed() override;

  private:
    void boxChanged();
};

}  // namespace nimbrel

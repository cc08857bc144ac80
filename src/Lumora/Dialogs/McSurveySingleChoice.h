#pragma once
// A single-choice question: five radio buttons of one group. Choosing one enables Submit,
// which sends the chosen option's id; Skip sends the first option's id as skipped. With Skip
// shown, Skip is left of the centre line and Submit right of it.

#include <memory>

#include "engine/overlay/RadioGroup.h"
#include "src/Lumora/Dialogs/McSurveyChoice.h"

namespace nimbrel {

class McSurveySingleChoice final : public McSurveyChoice {
  public:
    explicit McSurveySingleChoice(engine::NativeOverlay& overlay);
    engine::RadioGroup& group() const { return *group_; }

  protected:
    void submitPressed() override;
    void skipPressed() override;

  private:
    std::shared_ptr<engine::RadioGroup> group_ = std::make_shared<engine::RadioGroup>();
};

}  // namespace nimbrel

#pragma once
// What the three survey question dialogs share: a clip named after its parts, the question id
// it carries (`q_ID`), the Submit and Skip buttons, and the hand-over of an answer object
// ({QuestionID, Answer, Skip}) to whoever asked for the question.
//
// The clip's x = 0 is its centre line; y = 0 is its top for the choice dialogs and the line of
// the scale for the slider. Its pivot sits in the middle of its panel, so placing the clip at a
// point centres the dialog there.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/display/TextField.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/overlay/OverlayButton.h"
#include "engine/overlay/OverlayClip.h"

namespace nimbrel {

class McSurveyDialog : public engine::OverlayClip {
  public:
    // Gets the answer object, and true for Submit, false for Skip.
    using AnswerHandler = std::function<void(const nlohmann::json& answer, bool answered)>;

    static constexpr double kButtonWidth = 180;
    static constexpr double kButtonHeight = 56;
    // Room between the centre line and the near edge of each button.
    static constexpr double kButtonGap = 30;

    const std::string& q_ID() const { return qID_; }
    void setQ_ID(std::string id) { qID_ = std::move(id); }
    void onAnswer(AnswerHandler handler) { onAnswer_ = std::move(handler); }

    engine::TextField& questionText() const { return part<engine::TextField>("question_txt"); }
    engine::OverlayButton& submitButton() const { return *submit_; }
    engine::OverlayButton& skipButton() const { return *skip_; }

  protected:
    explicit McSurveyDialog(engine::NativeOverlay& overlay);
    // Puts the panel behind everything, `width` wide and reaching from `top` to `bottom`, and
    // the pivot in its middle.
    void setPanel(double width, double top, double bottom);
    // Places the buttons with their tops at `y`: with Skip shown, Submit on the right of the
    // centre line (or on the left) and Skip opposite; without it Submit centred.
    void placeButtons(double y, bool canSkip, bool submitOnRight);
    // Builds the answer object and hands it over.
    void answer(nlohmann::json value, bool answered);
    virtual void submitPressed() = 0;
    virtual void skipPressed() = 0;

  private:
    std::string qID_;
    AnswerHandler onAnswer_;
    std::shared_ptr<engine::OverlayButton> submit_, skip_;
    std::shared_ptr<engine::DisplayObject> panel_;
};

}  // namespace nimbrel

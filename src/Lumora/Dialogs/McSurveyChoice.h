#pragma once
// The part the single-choice and multiple-choice dialogs share: the prompt, five option slots
// (a control, its label and the option's id), their layout down the dialog, and Submit, which
// stays disabled (its disabled look, no presses) until a choice exists.

#include <array>
#include <cstdint>
#include <memory>
#include <pugixml.hpp>

#include "engine/overlay/ToggleControl.h"
#include "src/Lumora/Dialogs/McSurveyDialog.h"

namespace nimbrel {

class McSurveyChoice : public McSurveyDialog {
  public:
    static constexpr int kSlots = 5;
    static constexpr double kWidth = 760;
    static constexpr double kPromptWidth = 660;
    static constexpr double kPromptSize = 24;
    static constexpr double kPromptTop = 30;
    static constexpr double kControlSize = 32;
    static constexpr double kControlX = -290;
    static constexpr double kLabelX = -240;
    static constexpr double kLabelWidth = 500;
    static constexpr double kLabelSize = 20;

    // Fills in the dialog from a question element: the prompt, up to five options (any more are
    // left out), the layout and the buttons.
    void setQuestion(const pugi::xml_node& question, bool canSkip);

    // Slots count from 0. The id of an empty slot is 0.
    std::int32_t optionID(int slot) const { return ids_.at(static_cast<std::size_t>(slot)); }
    engine::ToggleControl& option(int slot) const { return *controls_.at(static_cast<std::size_t>(slot)); }
    engine::TextField& optionText(int slot) const { return *labels_.at(static_cast<std::size_t>(slot)); }
    // The number of lines the prompt takes.
    int promptLines() const { return promptLines_; }

  protected:
    // `submitOnRight`: where Submit goes when Skip is shown too.
    McSurveyChoice(engine::NativeOverlay& overlay, bool submitOnRight);
    // Subclasses hand over the control of each slot while they are made.
    void setControl(int slot, std::shared_ptr<engine::ToggleControl> control);
    void setSubmitEnabled(bool on) { submitButton().setEnabled(on, 1.0); }
    const std::array<std::int32_t, kSlots>& ids() const { return ids_; }

  private:
    bool submitOnRight_;
    int promptLines_ = 1;
    std::array<std::int32_t, kSlots> ids_{};
    std::array<std::shared_ptr<engine::ToggleControl>, kSlots> controls_;
    std::array<std::shared_ptr<engine::TextField>, kSlots> labels_;
};

}  // namespace nimbrel

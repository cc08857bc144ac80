#pragma once
// A slider question: the prompt, the labels of the two ends, a scale with one numbered tick per
// whole value from the minimum to the maximum, and a handle that snaps to the ticks. Pressing
// on the scale moves the value to the nearest tick; dragging the handle moves it from tick to
// tick and sets the value where it is let go. Submit (always enabled) sends the value, Skip 0
// as skipped.
//
// The scale runs from x = -320 to 280 along y = 0 of the clip; the handle's left edge sits 6
// points right of its tick and the numbers are centred 16 points right of theirs, 50 below.

#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "engine/display/Quad.h"
#include "engine/overlay/DragHandle.h"
#include "src/Lumora/Dialogs/McSurveyDialog.h"
#include "src/Lumora/Dialogs/SurveySliderScale.h"

namespace nimbrel {

class McxSurveySlider final : public McSurveyDialog {
  public:
    static constexpr double kHandleWidth = 20;
    static constexpr double kHandleHeight = 44;
    static constexpr double kLabelSize = 14;
    static constexpr double kNormalScale = 1.5;
    static constexpr double kHighlightScale = 1.8;
    static constexpr std::uint32_t kNormalColor = 0xDEDEDE;
    static constexpr std::uint32_t kHighlightColor = 0xFFFFFF;

    explicit McxSurveySlider(engine::NativeOverlay& overlay);

    // Fills in the dialog from a question element: prompt, end labels, scale and buttons.
    void setQuestion(const pugi::xml_node& question, bool canSkip);
    // Builds the scale from `minimum` to `maximum` (a maximum not above the minimum makes a scale
    // of the minimum alone) and starts at the floor of the middle.
    void SetupTheSlider(std::int32_t minimum, std::int32_t maximum);
    std::int32_t Value() const { return value_; }
    // Clamped to the scale; places the handle and highlights the value's number.
    void SetValue(std::int32_t value);

    const SurveySliderScale& scale() const { return scale_; }
    engine::DragHandle& handle() const { return *handle_; }
    // The number label of `value`, or null off the scale.
    engine::TextField* numberLabel(std::int32_t value) const;
    // The scale's touch area.
    engine::DisplayObject& track() const { return *track_; }

  protected:
    void submitPressed() override;
    void skipPressed() override;

  private:
    // The value whose tick is nearest to a pointer at clip x `x`.
    std::int32_t snapPointer(double x) const;
    void placeHandle(std::int32_t value);

    SurveySliderScale scale_{0, 0};
    std::int32_t value_ = 0;
    std::vector<std::shared_ptr<engine::TextField>> labels_;
    std::shared_ptr<engine::Quad> track_;
    std::shared_ptr<engine::DragHandle> handle_;
};

}  // namespace nimbrel

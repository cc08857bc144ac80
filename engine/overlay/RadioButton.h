#pragma once
// One choice of a radio group. A press selects it (and unselects the group's others); pressing
// the selected one changes nothing. Setting it selected from code also unselects the others.

#include <memory>

#include "engine/overlay/RadioGroup.h"
#include "engine/overlay/ToggleControl.h"

namespace engine {

class RadioButton final : public ToggleControl {
  public:
    // The drawn look, `size` pixels square, in colour `rgb`.
    explicit RadioButton(std::shared_ptr<RadioGroup> group, int size = 32, std::uint32_t rgb = kWhite);
    // Artwork for the two states.
    RadioButton(std::shared_ptr<RadioGroup> group, Texture off, Texture on);
    ~RadioButton() override;

    RadioGroup& group() const { return *group_; }
    void setSelected(bool on) override;

  protected:
    void pressed() override;

  private:
    friend class RadioGroup;
    void show(bool on) { ToggleControl::setSelected(on); }
    std::shared_ptr<RadioGroup> group_;
};

}  // namespace engine

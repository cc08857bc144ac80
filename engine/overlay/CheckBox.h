#pragma once
// A check box: each press turns it on or off and sends CHANGE ("change").

#include "engine/overlay/ToggleControl.h"

namespace engine {

class CheckBox final : public ToggleControl {
  public:
    // The drawn look, `size` pixels square, in colour `rgb`.
    explicit CheckBox(int size = 32, std::uint32_t rgb = kWhite);
    // Artwork for the two states.
    CheckBox(Texture off, Texture on) : ToggleControl(std::move(off), std::move(on)) {}

  protected:
    void pressed() override;
};

}  // namespace engine

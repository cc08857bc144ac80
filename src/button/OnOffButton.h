#pragma once
// A two-state toggle that shows its state: the on or the off texture as its normal look, and
// while pressed the look of the state it is about to be switched to. The button never flips
// itself; the screen that owns it sets `isOn` when it is triggered. Hover textures show the
// state under a hovering pointer (pointer devices only).

#include <string>

#include "engine/display/Button.h"
#include "engine/gfx/Texture.h"

namespace nimbrel {

class OnOffButton : public engine::Button {
  public:
    OnOffButton(engine::Texture on, std::string text, engine::Texture off, engine::Texture onHover,
                engine::Texture offHover);

    bool isOn() const { return isOn_; }
    // On: normal look "on", pressed look "off"; off: the reverse.
    void setIsOn(bool on);

  protected:
    void onTouch(const engine::TouchEvent& e) override;

  private:
    engine::Texture on_, off_, onHover_, offHover_;
    bool isOn_ = true;
};

}  // namespace nimbrel

#pragma once
// A push button that shows a third texture while a hovering pointer (a mouse without a pressed
// button) is over it. On a touch screen there is no hovering pointer, so it behaves as a plain
// push button.

#include <string>

#include "engine/display/Button.h"
#include "engine/gfx/Texture.h"

namespace nimbrel {

class HoverButton : public engine::Button {
  public:
    HoverButton(engine::Texture normal, std::string text, engine::Texture pressed, engine::Texture hover);

    const engine::Texture& normalTexture() const { return normal_; }
    const engine::Texture& hoverTexture() const { return hover_; }

  protected:
    void onTouch(const engine::TouchEvent& e) override;

  private:
    engine::Texture normal_, hover_;
};

}  // namespace nimbrel

#pragma once
// A push button: shows its up texture, and its down texture while a touch that began on it is
// over it. It sends Event::TRIGGERED (bubbling) when such a touch ends over it; a touch that
// began on it and ends elsewhere does not trigger it. An optional text is drawn centred on it.

#include <memory>
#include <string>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/gfx/Texture.h"

namespace engine {

class Image;
class TextField;
class TouchEvent;

class Button : public DisplayObjectContainer {
  public:
    // The down texture defaults to the up texture.
    explicit Button(Texture upState, std::string text = {}, Texture downState = {});

    const Texture& upState() const { return up_; }
    const Texture& downState() const { return down_; }
    void setUpState(Texture t);
    void setDownState(Texture t);
    const std::string& text() const { return text_; }
    void setText(std::string text);
    // True while a touch that began on the button is over it.
    bool isDown() const { return down_state_; }

  protected:
    // Called on every touch event that reaches the button, after the down state was updated.
    // Subclasses switch textures here (hover).
    virtual void onTouch(const TouchEvent&) {}

  private:
    void handleTouch(const TouchEvent& e);
    void showState();
    Texture up_, down_;
    std::string text_;
    std::shared_ptr<Image> body_;
    std::shared_ptr<TextField> label_;
    bool down_state_ = false;
};

}  // namespace engine

#pragma once
// The overlay's keyboard focus: at most one focused control, the tab order, and the routing of
// keys and typed text. It listens to the application's key and text events:
//   - Tab moves the focus to the next control of the tab order (Shift-Tab: the previous one),
//     wrapping around; the control left behind hears `tabbedAway` first (an input field
//     selects its whole text then).
//   - Every other key and all typed text go to the focused control: its own handling first,
//     then a KeyEvent (KeyEvent::KEY_DOWN) or TextInputEvent dispatched on it, so dialogs can
//     listen for Enter on a field.
// The tab order holds the registered controls that are on the overlay, visible, accept focus,
// are tab-enabled and have a tab index of 0 or more, by tab index and then by registration.
// Focus changes send FOCUS_IN and FOCUS_OUT (plain, non-bubbling Events) on the controls. The
// platform's text input runs while the focused control wants typed text.

#include <string_view>
#include <vector>

#include "engine/display/EventDispatcher.h"

namespace engine {

class Application;
class DisplayObjectContainer;
class Focusable;

class FocusManager {
  public:
    static constexpr std::string_view FOCUS_IN = "focusIn";
    static constexpr std::string_view FOCUS_OUT = "focusOut";

    // `root` is the overlay's root; only controls inside it take part.
    FocusManager(Application& app, DisplayObjectContainer& root);
    FocusManager(const FocusManager&) = delete;
    FocusManager& operator=(const FocusManager&) = delete;
    ~FocusManager();

    // The focused control, or null. A control that left the overlay, was hidden or stopped
    // accepting focus does not have it (it hears FOCUS_OUT at the next frame or key).
    Focusable* focus() const;
    // Moves the focus (null clears it). A control that cannot take the focus clears it; one
    // that could but is not on the overlay or not visible yet clears it too and takes it as
    // soon as it is shown, unless the focus is set again before.
    void setFocus(Focusable* control);
    // Settles what changed since the last call: takes the focus from a control that lost it
    // (so the platform's text input stops) and gives it to a waiting control that is now
    // shown. The overlay calls it once per frame; keys and typed text call it first too.
    void validate();
    // The tab order as it stands now.
    std::vector<Focusable*> tabOrder() const;
    // What Tab (forward) or Shift-Tab does.
    void moveFocus(bool forward);
    // Starts or stops the platform's text input to match the focused control; controls call it
    // when their want of typed text changes (an input field made read-only).
    void refreshTextInput();
    // The application's clock, for caret blinking.
    double nowMs() const;

  private:
    friend class Focusable;
    void add(Focusable* control);
    void remove(Focusable* control);
    bool eligible(Focusable* control) const;
    void moveTo(Focusable* control);
    void onKey(Event& e);
    void onText(Event& e);

    Application& app_;
    DisplayObjectContainer& root_;
    std::vector<Focusable*> controls_;  // registration order
    Focusable* focused_ = nullptr;
    Focusable* pending_ = nullptr;  // waits to be shown
    ListenerId keyListener_ = 0, textListener_ = 0;
    bool textInput_ = false;
};

}  // namespace engine

#pragma once
// A control that can hold the overlay's keyboard focus: input fields and buttons. It registers
// with its focus manager for its whole life and belongs to the tab order while its tab index is
// 0 or more and it is tab-enabled. A control may outlive its manager (a dialog kept by a
// singleton after the overlay is gone): the manager lets go of it first, and from then on the
// control never has the focus.

#include "engine/display/DisplayObject.h"

namespace engine {

class FocusManager;
class KeyEvent;

class Focusable {
  public:
    explicit Focusable(FocusManager& focus);
    Focusable(const Focusable&) = delete;
    Focusable& operator=(const Focusable&) = delete;
    virtual ~Focusable();

    // Null once the manager is gone.
    FocusManager* focusManager() const { return focus_; }
    // Tab order position, lowest first; -1 (the default) leaves the control out of the order.
    int tabIndex() const { return tabIndex_; }
    void setTabIndex(int index) { tabIndex_ = index; }
    // Off: Tab passes the control by, whatever its tab index.
    bool tabEnabled() const { return tabEnabled_; }
    void setTabEnabled(bool on) { tabEnabled_ = on; }
    bool hasFocus() const;

    // The display object that is this control.
    virtual DisplayObject& focusObject() = 0;
    // True while the control can take the focus at all.
    virtual bool acceptsFocus() const { return true; }
    // True while typed text is for this control (the platform's text input runs).
    virtual bool wantsTextInput() const { return false; }

  protected:
    friend class FocusManager;
    virtual void focusIn() {}
    virtual void focusOut() {}
    // Tab is moving the focus from this control to another one.
    virtual void tabbedAway() {}
    // Keys and text for the focused control, before its listeners hear of them.
    virtual void keyDown(const KeyEvent&) {}
    virtual void textInput(const std::string&) {}

  private:
    FocusManager* focus_;
    int tabIndex_ = -1;
    bool tabEnabled_ = true;
};

}  // namespace engine

#pragma once
// A one-line text entry box on the overlay: the text, a caret, a selection, typing from the
// platform's text input, Backspace, Left and Right (with Shift: extending the selection).
// A touch on a selectable field gives it the focus and puts the caret at the touched
// character; dragging selects. Indexes count characters (Unicode code points), not bytes.
//
// Read-only fields take no typing; unselectable ones take neither touches nor the focus (and
// lose it). Masked fields show one '*' per character. The maximum length limits what the
// player types, not what code sets. Changes made by the player send Event CHANGE ("change").
// Text that does not fit scrolls sideways to keep the caret in view. The caret blinks while
// the field has the focus and takes typing.

#include <memory>
#include <string>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/TextField.h"
#include "engine/gfx/Texture.h"
#include "engine/overlay/Focusable.h"

namespace engine {

class Quad;
class TouchEvent;

class InputField final : public DisplayObjectContainer, public Focusable {
  public:
    static constexpr std::string_view CHANGE = "change";

    // A box of `width` × `height` local units showing `background` stretched over it (a plain
    // white box without one).
    InputField(FocusManager& focus, double width, double height, Texture background = {});

    // UTF-8. Setting it puts the caret at the end and clears the selection.
    std::string text() const;
    void setText(const std::string& utf8);
    // What the field shows: the text, or one '*' per character when masked.
    std::string shownText() const;
    int length() const { return static_cast<int>(text_.size()); }

    int caretIndex() const { return caret_; }
    // The selection runs from the anchor to the caret; begin <= end, equal when empty.
    int selectionBegin() const { return std::min(anchor_, caret_); }
    int selectionEnd() const { return std::max(anchor_, caret_); }
    // Clamped to the text; the caret goes to `end`.
    void setSelection(int begin, int end);
    void selectAll() { setSelection(0, length()); }

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool on);
    bool selectable() const { return selectable_; }
    void setSelectable(bool on);
    bool masked() const { return masked_; }
    void setMasked(bool on);
    // 0: no limit.
    int maxChars() const { return maxChars_; }
    void setMaxChars(int n) { maxChars_ = std::max(0, n); }
    // Room between the box's edges and the text, left and right.
    void setPadding(double p);

    // The text's font, size and colour live here; change them through it.
    TextField& format() { return *label_; }

    DisplayObject& focusObject() override { return *this; }
    bool acceptsFocus() const override { return selectable_; }
    bool wantsTextInput() const override { return !readOnly_; }

    void render(RenderBatch& batch, const Matrix& toTarget, double alpha) override;

  protected:
    void focusIn() override;
    void focusOut() override;
    void tabbedAway() override { selectAll(); }
    void keyDown(const KeyEvent& key) override;
    void textInput(const std::string& utf8) override;

  private:
    void handleTouch(const TouchEvent& e);
    // The character boundary nearest to local x.
    int indexAt(double localX);
    // Width of shown characters [from, to) in local units.
    double measure(int from, int to);
    void replaceSelection(const std::u32string& with);
    void changed();
    // The caret moved or the text changed: the caret shows at once and blinks from now on.
    void restartBlink();
    void layout();

    std::u32string text_;
    int caret_ = 0, anchor_ = 0, scroll_ = 0;
    bool readOnly_ = false, selectable_ = true, masked_ = false;
    int maxChars_ = 0;
    double padding_ = 10;
    double blinkStartMs_ = 0;
    double w_, h_;
    std::shared_ptr<DisplayObject> background_;
    std::shared_ptr<Quad> selection_;
    std::shared_ptr<TextField> label_;
    std::shared_ptr<Quad> caretBar_;
};

}  // namespace engine

#pragma once
// Text in a box: a font family and size, a colour, bold, horizontal and vertical alignment and
// word wrap. The box (0, 0, width, height) is the object's extent; text that does not fit is
// cut off at the box. The text is rasterised when it is first drawn after a change, at the
// resolution it is drawn at, so it stays sharp on large screens.

#include <memory>
#include <string>

#include "engine/display/DisplayObject.h"
#include "engine/gfx/Texture.h"

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

class TextField : public DisplayObject {
  public:
    TextField(double width, double height, std::string text = {}, std::string fontName = "MyFontVerdana",
              double fontSize = 12, std::uint32_t color = kBlack, bool bold = false);

    const std::string& text() const { return text_; }
    void setText(std::string t) { change(text_, std::move(t)); }
    const std::string& fontName() const { return font_; }
    void setFontName(std::string f) { change(font_, std::move(f)); }
    double fontSize() const { return size_; }
    void setFontSize(double s) { change(size_, s); }
    std::uint32_t color() const { return color_; }
    void setColor(std::uint32_t c) { change(color_, c); }
    bool bold() const { return bold_; }
    void setBold(bool b) { change(bold_, b); }
    HAlign hAlign() const { return hAlign_; }
    void setHAlign(HAlign a) { change(hAlign_, a); }
    VAlign vAlign() const { return vAlign_; }
    void setVAlign(VAlign a) { change(vAlign_, a); }
    bool wordWrap() const { return wrap_; }
    void setWordWrap(bool w) { change(wrap_, w); }
    // The unscaled box.
    double boxWidth() const { return w_; }
    double boxHeight() const { return h_; }
    void setBoxSize(double w, double h) {
        change(w_, w);
        change(h_, h);
    }

    // The area the laid-out text covers inside the box, in local points.
    Rect textBounds();

    Rect bounds(const DisplayObject* targetSpace) const override;
    void render(RenderBatch& batch, const Matrix& toTarget, double alpha) override;

  private:
    template <class T, class U>
    void change(T& field, U&& value) {
        if (field == value) return;
        field = std::forward<U>(value);
        dirty_ = true;
    }
    // Rasterises at `scale` pixels per point.
    void rebuild(double scale);

    std::string text_, font_;
    double size_;
    std::uint32_t color_;
    bool bold_;
    HAlign hAlign_ = HAlign::Center;
    VAlign vAlign_ = VAlign::Center;
    bool wrap_ = true;
    double w_, h_;
    bool dirty_ = true;
    double builtScale_ = 0;
    Rect textBounds_;
    std::shared_ptr<TextureSource> source_;
};

}  // namespace engine

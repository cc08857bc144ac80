#pragma once
// A box of wrapped text that scrolls vertically: dragged by a touch, set from code, or moved by
// an animated scroll over a given time. Only the part of the text inside the box is drawn.
//
// Positions are in local points: 0 shows the first line at the top, maxVerticalScrollPosition()
// the last line at the bottom (0 when the text fits). The animated scroll runs on enter-frame
// events, so it advances only while the box is on the stage.

#include <memory>
#include <string>

#include "engine/display/DisplayObject.h"
#include "engine/display/TextField.h"

namespace engine {

class TextureSource;

class ScrollText : public DisplayObject {
  public:
    ScrollText(double width, double height, std::string text, std::string fontName, double fontSize,
               std::uint32_t color = kBlack, bool bold = false);

    const std::string& text() const { return text_; }
    void setText(std::string t);
    HAlign hAlign() const { return hAlign_; }
    void setHAlign(HAlign a);
    double boxWidth() const { return w_; }
    double boxHeight() const { return h_; }
    void setBoxSize(double width, double height);

    // The height of the whole laid-out text, in points.
    double contentHeight();
    double verticalScrollPosition() const { return scroll_; }
    // Clamped to [0, maxVerticalScrollPosition()].
    void setVerticalScrollPosition(double v);
    double maxVerticalScrollPosition();

    // Moves linearly from the current position to `target` over `seconds`; a later call or a
    // touch replaces it.
    void scrollToVerticalPosition(double target, double seconds);
    void stopScrolling();
    bool isScrolling() const { return animating_; }

    Rect bounds(const DisplayObject* targetSpace) const override;
    void render(RenderBatch& batch, const Matrix& toTarget, double alpha) override;

  private:
    void invalidate();
    void onEnterFrame(double seconds);
    void onTouch(const class TouchEvent& e);
    // Lays the text out at `scale` pixels per point; returns the bitmap height in pixels.
    void rebuild(double scale);

    std::string text_, font_;
    double size_;
    std::uint32_t color_;
    bool bold_;
    HAlign hAlign_ = HAlign::Center;
    double w_, h_;
    double scroll_ = 0;
    double contentHeight_ = -1;  // at one pixel per point; negative: not measured yet
    // The animated scroll.
    bool animating_ = false;
    double from_ = 0, to_ = 0, duration_ = 0, elapsed_ = 0;
    // The rasterised text at the scale it was last drawn at.
    std::shared_ptr<TextureSource> source_;
    double builtScale_ = 0;
};

}  // namespace engine

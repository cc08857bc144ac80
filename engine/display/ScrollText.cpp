/*
 * Wraps text to the box width, rasterises all of it into one bitmap and draws the slice that the
 * scroll position selects. The text is laid out twice: at one pixel per point for the content
 * height that limits scrolling, and at the drawn scale for the bitmap. Both results are kept until
 * a change resets them. Drags, direct calls and the enter-frame animation all move the text
 * through `setVerticalScrollPosition`, which keeps it in range.
 */
#include "engine/display/ScrollText.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/TextLayout.h"
#include "engine/display/Touch.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/RenderBatch.h"
#include "engine/gfx/TextureSource.h"

namespace engine {

ScrollText::ScrollText(double width, double height, std::string text, std::string fontName, double fontSize,
                       std::uint32_t color, bool bold)
    : text_(std::move(text)),
      font_(std::move(fontName)),
      size_(fontSize),
      color_(color),
      bold_(bold),
      w_(width),
      h_(height) {
    addEventListener(Event::ENTER_FRAME, [this](Event& e) {
        if (auto* f = e.as<EnterFrameEvent>()) onEnterFrame(f->passedTime());
    });
    addEventListener(Event::TOUCH, [this](Event& e) {
        if (auto* t = e.as<TouchEvent>()) onTouch(*t);
    });
}

void ScrollText::invalidate() {
    // Minus one marks the height as not measured, and 0 matches no drawn scale, as `render` uses
    // at least 0.25. Both are reset before the scroll position is set to itself, which measures
    // the new text and clamps the old position to it.
    contentHeight_ = -1;
    builtScale_ = 0;
    setVerticalScrollPosition(scroll_);
}

void ScrollText::setText(std::string t) {
    text_ = std::move(t);
    invalidate();
}

void ScrollText::setHAlign(HAlign a) {
    hAlign_ = a;
    // Alignment only shifts lines inside the bitmap, so the measured height and the scroll
    // position stay valid.
    builtScale_ = 0;
}

void ScrollText::setBoxSize(double width, double height) {
    // Line breaks depend on the width alone; a new height only moves the scroll limit.
    const bool rewrap = width != w_;
    w_ = width;
    h_ = height;
    if (rewrap)
        invalidate();
    else
        setVerticalScrollPosition(scroll_);
}

double ScrollText::contentHeight() {
    if (contentHeight_ < 0) {
        Font* font = FontRegistry::instance().font(font_, static_cast<int>(std::lround(size_)), bold_);
        if (!font || text_.empty()) {
            contentHeight_ = 0;
        } else {
            const auto lines = layoutLines(font, text_, true, std::max(1, static_cast<int>(std::ceil(w_))));
            contentHeight_ =
                static_cast<double>(FontRegistry::lineHeight(font)) * static_cast<double>(lines.size());
        }
    }
    return contentHeight_;
}

double ScrollText::maxVerticalScrollPosition() {
    return std::max(0.0, contentHeight() - h_);
}

void ScrollText::setVerticalScrollPosition(double v) {
    // Only NaN differs from itself, and `std::clamp` would let it through.
    if (!(v == v)) v = 0;
    scroll_ = std::clamp(v, 0.0, maxVerticalScrollPosition());
}

void ScrollText::scrollToVerticalPosition(double target, double seconds) {
    from_ = scroll_;
    to_ = std::clamp(target, 0.0, maxVerticalScrollPosition());
    duration_ = seconds;
    elapsed_ = 0;
    animating_ = true;
    // A duration that is zero, negative or NaN jumps to the target at once instead of waiting for
    // a frame.
    if (!(seconds > 0)) onEnterFrame(0);
}

void ScrollText::stopScrolling() {
    animating_ = false;
}

void ScrollText::onEnterFrame(double seconds) {
    if (!animating_) return;
    elapsed_ += seconds;
    // Within a microsecond of the end counts as the end: frame times add up in steps of 1/60 s.
    if (!(duration_ > 0) || elapsed_ >= duration_ - 1e-6) {
        setVerticalScrollPosition(to_);
        animating_ = false;
        return;
    }
    // Computed from the start position each time, so steps add no drift: from 100 to 300 over 2 s,
    // the position after 0.5 s is 150.
    setVerticalScrollPosition(from_ + (to_ - from_) * (elapsed_ / duration_));
}

void ScrollText::onTouch(const TouchEvent& e) {
    const auto t = e.getTouch(*this);
    if (!t || t->phase == TouchPhase::Hover) return;
    if (t->phase == TouchPhase::Began) stopScrolling();
    if (t->phase != TouchPhase::Moved) return;
    stopScrolling();
    // Both points are converted to local space so the text keeps up with the finger: at a scale of
    // 2, a drag of 20 stage points scrolls by 10. Dragging down lowers the position.
    const double dy = globalToLocal(t->global).y - globalToLocal(t->previousGlobal).y;
    setVerticalScrollPosition(scroll_ - dy);
}

Rect ScrollText::bounds(const DisplayObject* targetSpace) const {
    return transformationMatrixTo(targetSpace).transformRect({0, 0, w_, h_});
}

void ScrollText::rebuild(double scale) {
    builtScale_ = scale;
    Font* font = FontRegistry::instance().font(font_, static_cast<int>(std::lround(size_ * scale)), bold_);
    const int pw = std::max(1, static_cast<int>(std::ceil(w_ * scale)));
    std::vector<std::string> lines;
    int lh = 1;
    if (font && !text_.empty()) {
        lines = layoutLines(font, text_, true, pw);
        lh = FontRegistry::lineHeight(font);
    }
    // As tall as all the lines together, not the box, so scrolling only changes texture
    // coordinates and needs no rebuild.
    Bitmap canvas(pw, std::max(1, lh * static_cast<int>(lines.size())));
    int y = 0;
    for (const auto& line : lines) {
        const Bitmap glyphs = FontRegistry::renderLine(font, line, color_);
        const int x = hAlign_ == HAlign::Left    ? 0
                      : hAlign_ == HAlign::Right ? pw - glyphs.width()
                                                 : (pw - glyphs.width()) / 2;
        if (!glyphs.empty()) blendOver(canvas, glyphs, x, y);
        y += lh;
    }
    if (!source_)
        source_ = std::make_shared<TextureSource>(std::move(canvas), "scroll text");
    else
        source_->setBitmap(std::move(canvas));
}

void ScrollText::render(RenderBatch& batch, const Matrix& m, double alpha) {
    const double content = contentHeight();
    if (text_.empty() || content <= 0) return;
    const double drawn = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    // Rounding up to quarter steps lets nearby scales share a bitmap: 1.1 and 1.2 both give 1.25.
    const double scale = std::clamp(std::ceil(drawn * 4) / 4, 0.25, 8.0);
    if (scale != builtScale_ || !source_) rebuild(scale);
    // The visible slice of the laid-out text, as a fraction of its height.
    const double shown = std::min(h_, content - scroll_);
    if (shown <= 0) return;
    // With a content height of 400, a position of 100 and a box height of 200, the slice runs from
    // 0.25 to 0.75.
    const double v0 = scroll_ / content, v1 = (scroll_ + shown) / content;
    const Rgba8 c{255, 255, 255, static_cast<std::uint8_t>(alpha * 255.0 + 0.5)};
    const auto corner = [&](double x, double y, double u, double v) {
        return Vertex{static_cast<float>(m.a * x + m.c * y + m.tx),
                      static_cast<float>(m.b * x + m.d * y + m.ty), c, static_cast<float>(u),
                      static_cast<float>(v)};
    };
    const Vertex q[4] = {corner(0, 0, 0, v0), corner(w_, 0, 1, v0), corner(0, shown, 0, v1),
                         corner(w_, shown, 1, v1)};
    batch.addQuad(source_.get(), blendMode(), q);
}

}  // namespace engine

/*
 * Rasterises aligned text into a bitmap the size of the box and draws it as one textured quad.
 * Setters only mark the object dirty; `render` makes the bitmap again after a change or when the
 * drawn scale reaches another step. Each rebuild also measures the text bounds, so asking for them
 * can trigger one before anything is drawn.
 */
#include "engine/display/TextField.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/Quad.h"
#include "engine/display/TextLayout.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/RenderBatch.h"

namespace engine {

TextField::TextField(double width, double height, std::string text, std::string fontName, double fontSize,
                     std::uint32_t color, bool bold)
    : text_(std::move(text)),
      font_(std::move(fontName)),
      size_(fontSize),
      color_(color),
      bold_(bold),
      w_(width),
      h_(height) {}

Rect TextField::bounds(const DisplayObject* targetSpace) const {
    return transformationMatrixTo(targetSpace).transformRect({0, 0, w_, h_});
}

Rect TextField::textBounds() {
    // Reuses the last drawn scale, so the next `render` at that scale finds the bitmap ready; 1
    // serves when nothing has been built.
    if (dirty_ || builtScale_ == 0) rebuild(builtScale_ > 0 ? builtScale_ : 1.0);
    return textBounds_;
}

void TextField::rebuild(double scale) {
    dirty_ = false;
    builtScale_ = scale;
    // Rounded up so the bitmap covers the whole box, with at least one pixel for an empty box.
    const int pw = std::max(1, static_cast<int>(std::ceil(w_ * scale)));
    const int ph = std::max(1, static_cast<int>(std::ceil(h_ * scale)));
    Bitmap canvas(pw, ph);
    textBounds_ = {};
    Font* font = FontRegistry::instance().font(font_, static_cast<int>(std::lround(size_ * scale)), bold_);
    if (font && !text_.empty()) {
        const auto lines = layoutLines(font, text_, wrap_, pw);
        const int lh = FontRegistry::lineHeight(font);
        const int total = lh * static_cast<int>(lines.size());
        // Negative when the text is taller than the box: 140 pixels of centred text in a box of
        // 100 start at -20, losing 20 at each end.
        int y = vAlign_ == VAlign::Top ? 0 : vAlign_ == VAlign::Bottom ? ph - total : (ph - total) / 2;
        // Starts inverted, so text without any glyphs leaves `right` at 0 and the bounds empty.
        double left = pw, right = 0;
        for (const auto& line : lines) {
            const Bitmap glyphs = FontRegistry::renderLine(font, line, color_);
            const int x = hAlign_ == HAlign::Left    ? 0
                          : hAlign_ == HAlign::Right ? pw - glyphs.width()
                                                     : (pw - glyphs.width()) / 2;
            if (!glyphs.empty()) {
                blendOver(canvas, glyphs, x, y);
                left = std::min<double>(left, x);
                right = std::max<double>(right, x + glyphs.width());
            }
            y += lh;
        }
        // Worked out again because `y` has moved past the last line by now.
        const int top = vAlign_ == VAlign::Top      ? 0
                        : vAlign_ == VAlign::Bottom ? ph - total
                                                    : (ph - total) / 2;
        if (right > left) textBounds_ = {left / scale, top / scale, (right - left) / scale, total / scale};
    }
    if (!source_)
        source_ = std::make_shared<TextureSource>(std::move(canvas), "text");
    else
        source_->setBitmap(std::move(canvas));
}

void TextField::render(RenderBatch& batch, const Matrix& m, double alpha) {
    // Rasterise at the drawn scale, in quarter steps so scale tweens do not re-render each frame.
    const double drawn = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    const double scale = std::clamp(std::ceil(drawn * 4) / 4, 0.25, 8.0);
    // Comes before the check for empty text, so clearing the text also clears the dirty flag and
    // the old bounds.
    if (dirty_ || scale != builtScale_) rebuild(scale);
    if (text_.empty()) return;
    const Texture tex = Texture::whole(source_);
    const Rect r{0, 0, w_, h_};
    // White, because the glyphs already carry the text colour.
    const Rgba8 c{255, 255, 255, static_cast<std::uint8_t>(alpha * 255.0 + 0.5)};
    // The bitmap was rounded up to whole pixels, so the box may end just short of its edge: a
    // width of 100.5 at scale 1 gives 100.5 / 101.
    const double u1 = (w_ * scale) / source_->width(), v1 = (h_ * scale) / source_->height();
    const auto corner = [&](double x, double y, double u, double v) {
        return Vertex{static_cast<float>(m.a * x + m.c * y + m.tx),
                      static_cast<float>(m.b * x + m.d * y + m.ty), c, static_cast<float>(u),
                      static_cast<float>(v)};
    };
    const Vertex q[4] = {corner(r.x, r.y, 0, 0), corner(r.right(), r.y, u1, 0),
                         corner(r.x, r.bottom(), 0, v1), corner(r.right(), r.bottom(), u1, v1)};
    batch.addQuad(tex.source(), blendMode(), q);
}

}  // namespace engine

/*
 * Draws the survey dialogs' buttons and panels into bitmaps pixel by pixel, and measures wrapped
 * text so the dialogs can lay themselves out. Both drawings start from roundedBox, which takes the
 * alpha of a pixel from coverage; the finished bitmap moves into a texture. The text measures pick
 * their font through fontAt, as the captions do, and they return usable numbers even when no font
 * is found.
 */
#include "src/Lumora/Dialogs/McSurveyArt.h"

#include <algorithm>
#include <cmath>

#include "engine/display/Image.h"
#include "engine/display/TextLayout.h"
#include "engine/gfx/Bitmap.h"
#include "engine/gfx/FontRegistry.h"

namespace nimbrel::surveyArt {

namespace {

// Fonts come in whole pixel sizes: the caption of a button 56 high asks for 56 × 0.42 = 23.52 and
// gets 24. The result can be null, which the callers check.
engine::Font* fontAt(double size, const std::string& family, bool bold = false) {
    return engine::FontRegistry::instance().font(family, std::max(1, static_cast<int>(std::lround(size))),
                                                 bold);
}

// How much of pixel (x, y) a rounded box covers: the signed distance to its outline, turned
// into coverage across one pixel.
double coverage(double x, double y, double w, double h, double r) {
    // The nearest point of the box shrunk by r on each side; the outline lies r away from it,
    // straight edges included. std::clamp needs r to be at most half of either side.
    const double cx = std::clamp(x, r, w - r), cy = std::clamp(y, r, h - r);
    const double d = std::hypot(x - cx, y - cy) - r;
    // A pixel centre on the outline gets 0.5, half a pixel inside 1, half a pixel outside 0, which
    // smooths the edge.
    return std::clamp(0.5 - d, 0.0, 1.0);
}

engine::Bitmap roundedBox(int width, int height, double radius, std::uint32_t rgb) {
    engine::Bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Adding 0.5 samples the middle of the pixel, not its corner.
            const double c = coverage(x + 0.5, y + 0.5, width, height, radius);
            if (c > 0)
                b.setPixel(x, y,
                           {engine::redOf(rgb), engine::greenOf(rgb), engine::blueOf(rgb),
                            static_cast<std::uint8_t>(std::lround(c * 255))});
        }
    return b;
}

}  // namespace

engine::Texture button(int width, int height, const std::string& caption, std::uint32_t rgb,
                       std::uint32_t captionRgb) {
    // Half the shorter side as radius makes the ends half circles: 180 × 56 gives 28.
    engine::Bitmap b = roundedBox(width, height, std::min(width, height) / 2.0, rgb);
    // Without a font or a caption the plain pill remains; the slider draws its handle that way.
    if (engine::Font* font = fontAt(height * 0.42, kFont, true); font && !caption.empty()) {
        const engine::Bitmap text = engine::FontRegistry::renderLine(font, caption, captionRgb);
        engine::blendOver(b, text, (width - text.width()) / 2, (height - text.height()) / 2);
    }
    return engine::Texture::whole(std::make_shared<engine::TextureSource>(std::move(b), "survey button"));
}

std::shared_ptr<engine::DisplayObject> panel(double width, double height) {
    const int w = std::max(4, static_cast<int>(std::lround(width)));
    const int h = std::max(4, static_cast<int>(std::lround(height)));
    engine::Bitmap edge = roundedBox(w, h, 28, kPanelEdge);
    // Three pixels smaller on each side and with a radius smaller by the same 3, so the corners
    // share their centres and the rim keeps an even width.
    const engine::Bitmap inner = roundedBox(w - 6, h - 6, 25, kPanel);
    engine::blendOver(edge, inner, 3, 3);
    return std::make_shared<engine::Image>(
        engine::Texture::whole(std::make_shared<engine::TextureSource>(std::move(edge), "survey panel")));
}

int lineCount(const std::string& text, double width, double size, const std::string& font) {
    if (text.empty()) return 1;
    engine::Font* f = fontAt(size, font);
    // Without a font nothing can be measured, so just the written line breaks count: two of them
    // make three lines.
    if (!f) return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    const auto lines = engine::layoutLines(f, text, true, std::max(1, static_cast<int>(std::ceil(width))));
    return std::max<int>(1, static_cast<int>(lines.size()));
}

double lineHeight(double size, const std::string& font) {
    engine::Font* f = fontAt(size, font);
    return f ? engine::FontRegistry::lineHeight(f) : std::ceil(size * 1.2);
}

std::shared_ptr<engine::TextField> wrappedText(const std::string& text, double width, double size,
                                               engine::HAlign align) {
    // Measured with the default font, the one the field is made with, so the height matches what
    // is drawn.
    const double height = lineCount(text, width, size) * lineHeight(size);
    auto field = std::make_shared<engine::TextField>(width, height, text, kFont, size, kText);
    field->setWordWrap(true);
    field->setHAlign(align);
    field->setVAlign(engine::VAlign::Top);
    field->setTouchable(false);
    return field;
}

}  // namespace nimbrel::surveyArt

#pragma once
// Checks of a rendered screen as a player sees it: how well each text stands out from what lies
// behind it, where each element actually puts ink, whether a panel is centred on what it holds,
// and whether a full-screen picture leaves an edge row or column undrawn.
//
// Everything is measured on rendered pixels: an element's ink is what changes in the picture
// when the element is hidden, so transparent margins of a texture or of a text box count for
// nothing.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/display/DisplayObject.h"
#include "engine/display/Stage.h"
#include "engine/display/TextField.h"
#include "engine/gfx/Bitmap.h"
#include "support/StageRenders.h"

namespace nimbrel::testing {

// Relative luminance of an opaque colour (sRGB), 0 for black to 1 for white.
inline double luminance(engine::Rgba8 c) {
    const auto lin = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Contrast ratio of two colours, 1 (none) to 21 (black on white).
inline double contrastRatio(engine::Rgba8 a, engine::Rgba8 b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Body text must reach 4.5:1, large text (24 px, or 18.7 px bold) 3:1.
inline double requiredContrast(const engine::TextField& f) {
    const bool large = f.fontSize() >= 24 || (f.bold() && f.fontSize() >= 18.7);
    return large ? 3.0 : 4.5;
}

inline bool clearlyDiffers(engine::Rgba8 p, engine::Rgba8 q) {
    return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
}

// The box of the pixels that differ clearly between two pictures, or none.
inline std::optional<engine::Rect> changedBox(const engine::Bitmap& a, const engine::Bitmap& b) {
    int x0 = a.width(), y0 = a.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (clearlyDiffers(a.pixel(x, y), b.pixel(x, y))) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) return std::nullopt;
    return engine::Rect{double(x0), double(y0), double(x1 - x0 + 1), double(y1 - y0 + 1)};
}

inline bool overlaps(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

class ScreenChecks {
  public:
    ScreenChecks(StageRenders& renders, engine::Stage& stage) : renders_(renders), stage_(stage) {}

    // The picture with everything as it is.
    const engine::Bitmap& picture() {
        if (!picture_) picture_ = renders_.render(stage_, "");
        return *picture_;
    }
    // Forget the picture after the screen has changed.
    void refresh() { picture_.reset(); }

    // The picture with `object` hidden.
    engine::Bitmap without(engine::DisplayObject& object) {
        const bool was = object.visible();
        object.setVisible(false);
        auto b = renders_.render(stage_, "");
        object.setVisible(was);
        return b;
    }

    // Where `object` puts ink on the screen (in stage pixels), or none when it changes nothing.
    std::optional<engine::Rect> inkBox(engine::DisplayObject& object) {
        return changedBox(picture(), without(object));
    }

    // The contrast of a text with what lies behind it: for every pixel the text changes, its
    // colour against the same pixel without the text. The figure is the one that the best
    // tenth of those pixels reach, the glyphs' solid cores (the text's own colour), so that
    // anti-aliased rims do not count against a text and a few stray pixels do not count for
    // it. 0 when the text draws nothing.
    double textContrast(engine::TextField& field) {
        return contrastWithin(field, field.transformationMatrixTo(nullptr).transformRect(field.textBounds()));
    }
    // The same for any object that draws text (a scrolling text box), inside `box` (stage
    // pixels).
    double contrastWithin(engine::DisplayObject& text, const engine::Rect& box) {
        const auto& with = picture();
        const auto bare = without(text);
        std::vector<double> ratios;
        const int x0 = std::max(0, int(std::floor(box.x))), y0 = std::max(0, int(std::floor(box.y)));
        const int x1 = std::min(with.width(), int(std::ceil(box.right()))),
                  y1 = std::min(with.height(), int(std::ceil(box.bottom())));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (clearlyDiffers(with.pixel(x, y), bare.pixel(x, y)))
                    ratios.push_back(contrastRatio(with.pixel(x, y), bare.pixel(x, y)));
        if (ratios.empty()) return 0;
        const auto q = ratios.begin() + std::ptrdiff_t(ratios.size() / 10);
        std::nth_element(ratios.begin(), q, ratios.end(), std::greater<>());
        return *q;
    }

  private:
    StageRenders& renders_;
    engine::Stage& stage_;
    std::optional<engine::Bitmap> picture_;
};

// The horizontal extent of the panel that holds the point (x, y) of `picture`: the run of
// pixels along row y, through x, whose colour stays close to the colour at (x, y).
inline std::pair<int, int> panelRun(const engine::Bitmap& picture, int x, int y) {
    const auto c = picture.pixel(x, y);
    const auto near = [&](int px) {
        const auto p = picture.pixel(px, y);
        return std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) <= 24;
    };
    int l = x, r = x;
    while (l > 0 && near(l - 1))
        --l;
    while (r + 1 < picture.width() && near(r + 1))
        ++r;
    return {l, r};
}

// Edge rows and columns of a picture that stand out from their neighbours as undrawn: more
// than a tenth of the line's pixels differ clearly from the line next to it. Empty when every
// edge is drawn like the picture beside it.
inline std::vector<std::string> undrawnEdges(const engine::Bitmap& b) {
    std::vector<std::string> bad;
    const auto rowOff = [&](int y, int ny) {
        int n = 0;
        for (int x = 0; x < b.width(); ++x)
            n += clearlyDiffers(b.pixel(x, y), b.pixel(x, ny));
        return n * 10 > b.width();
    };
    const auto colOff = [&](int x, int nx) {
        int n = 0;
        for (int y = 0; y < b.height(); ++y)
            n += clearlyDiffers(b.pixel(x, y), b.pixel(nx, y));
        return n * 10 > b.height();
    };
    if (rowOff(0, 1)) bad.push_back("top row");
    if (rowOff(b.height() - 1, b.height() - 2)) bad.push_back("bottom row");
    if (colOff(0, 1)) bad.push_back("left column");
    if (colOff(b.width() - 1, b.width() - 2)) bad.push_back("right column");
    return bad;
}

}  // namespace nimbrel::testing

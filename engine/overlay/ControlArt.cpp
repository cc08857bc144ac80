/*
 * Rasterises small control shapes into new textures. The public functions each turn a size and an
 * on flag into a point test in pixel units, and the shared drawing helper samples that test over a
 * square bitmap. The test only answers inside or outside; soft edges come from the sampling.
 * Nothing is cached, so each call builds its own texture.
 */
#include "engine/overlay/ControlArt.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "engine/gfx/Bitmap.h"

namespace engine::controlArt {

namespace {

// The shape `inside` (in pixel units) in colour `rgb` on transparent pixels, its edges
// anti-aliased by 4 × 4 samples per pixel.
Texture draw(int size, std::uint32_t rgb, const std::function<bool(double, double)>& inside) {
    size = std::max(4, size);
    Bitmap b(size, size);
    const auto r = static_cast<std::uint8_t>(rgb >> 16), g = static_cast<std::uint8_t>(rgb >> 8),
               bl = static_cast<std::uint8_t>(rgb);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
            // Coverage becomes alpha: 16 hits give 255, 8 give 127 and 1 gives 15. Pixels without
            // a hit are not written.
            if (hits) b.setPixel(x, y, {r, g, bl, static_cast<std::uint8_t>(hits * 255 / 16)});
        }
    return Texture::whole(std::make_shared<TextureSource>(std::move(b), "control"));
}

// Distance from (px, py) to the segment (ax, ay)–(bx, by).
double segmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    // The projection onto the segment is clamped to 0..1, so points beyond an end measure to that
    // end and strokes get round caps. The two ends must differ, since their squared distance is
    // the divisor.
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

Texture radio(int size, bool on, std::uint32_t rgb) {
    const double c = size / 2.0, outer = size / 2.0 - 0.5, line = std::max(1.5, size / 12.0),
                 dot = size * 0.24;
    return draw(size, rgb, [=](double x, double y) {
        const double d = std::hypot(x - c, y - c);
        return (d <= outer && d >= outer - line) || (on && d <= dot);
    });
}

Texture checkBox(int size, bool on, std::uint32_t rgb) {
    // At size 32 the frame is about 2.67 pixels thick and the tick reaches about 3.56 pixels
    // either side of its centre line. The lower bounds keep small boxes legible.
    const double s = size, line = std::max(1.5, s / 12.0), tick = std::max(2.0, s / 9.0);
    return draw(size, rgb, [=](double x, double y) {
        const bool frame = x >= 0.5 && y >= 0.5 && x <= s - 0.5 && y <= s - 0.5 &&
                           (x < 0.5 + line || y < 0.5 + line || x > s - 0.5 - line || y > s - 0.5 - line);
        const bool mark = on && (segmentDistance(x, y, s * 0.22, s * 0.52, s * 0.42, s * 0.72) <= tick ||
                                 segmentDistance(x, y, s * 0.42, s * 0.72, s * 0.78, s * 0.28) <= tick);
        return frame || mark;
    });
}

}  // namespace engine::controlArt

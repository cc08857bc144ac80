/*
 * Breaks text into lines by measuring ever longer runs of words, and composites one bitmap onto
 * another. layoutLines takes its widths from FontRegistry::measure, so the lines fit only when
 * drawn with the same font. blendOver shares no state with it: it clips to the destination and
 * changes that bitmap in place.
 */
#include "engine/display/TextLayout.h"

#include <cmath>

namespace engine {

std::vector<std::string> layoutLines(Font* font, const std::string& text, bool wrap, int maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= lets a last empty paragraph through: empty text gives one empty line, and "a\n" gives
    // "a" and "".
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!para.empty() && para.back() == '\r') para.pop_back();
        if (!wrap || FontRegistry::measure(font, para).width <= maxWidth) {
            lines.push_back(para);
        } else {
            std::string line;
            std::size_t p = 0;
            while (p <= para.size()) {
                const std::size_t sp = para.find(' ', p);
                const std::string word = para.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
                const std::string candidate = line.empty() ? word : line + " " + word;
                // The first word of a line goes in unmeasured, which is how an overlong word gets
                // a line to itself.
                if (!line.empty() && FontRegistry::measure(font, candidate).width > maxWidth) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = candidate;
                }
                if (sp == std::string::npos) break;
                p = sp + 1;
            }
            lines.push_back(line);
        }
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return lines;
}

void blendOver(Bitmap& dst, const Bitmap& src, int x, int y) {
    for (int sy = 0; sy < src.height(); ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst.height()) continue;
        for (int sx = 0; sx < src.width(); ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst.width()) continue;
            const Rgba8 s = src.pixel(sx, sy);
            if (s.a == 0) continue;
            const Rgba8 d = dst.pixel(dx, dy);
            // oa cannot be 0, as fully transparent source pixels were skipped. Dividing by it
            // turns the alpha-weighted sum back into straight colour: white at alpha 128 over
            // opaque black gives oa 1 and 255 * 128 / 255 = 128.
            const double sa = s.a / 255.0, da = d.a / 255.0, oa = sa + da * (1 - sa);
            const auto mix = [&](std::uint8_t sc, std::uint8_t dc) {
                return static_cast<std::uint8_t>(std::lround((sc * sa + dc * da * (1 - sa)) / oa));
            };
            dst.setPixel(dx, dy,
                         {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b),
                          static_cast<std::uint8_t>(std::lround(oa * 255))});
        }
    }
}

}  // namespace engine

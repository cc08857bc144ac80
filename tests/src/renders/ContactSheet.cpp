// Puts the renders of the screens a player meets into one picture, to be taken in at one
// glance: each render at half size, four to a row, in the order given.
//
//   contact_sheet OUT.png IN.png...
//
// Exits non-zero, naming the file, when a render is missing or unreadable (the render tests
// write them; run those first).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <vector>

#include "engine/gfx/Bitmap.h"

namespace {

constexpr int kColumns = 4, kGap = 8;

// Half size, each pixel the mean of a 2 x 2 block.
engine::Bitmap halve(const engine::Bitmap& b) {
    engine::Bitmap h(b.width() / 2, b.height() / 2);
    for (int y = 0; y < h.height(); ++y)
        for (int x = 0; x < h.width(); ++x) {
            int r = 0, g = 0, bl = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const auto p = b.pixel(2 * x + dx, 2 * y + dy);
                    r += p.r, g += p.g, bl += p.b;
                }
            h.setPixel(x, y, {std::uint8_t(r / 4), std::uint8_t(g / 4), std::uint8_t(bl / 4), 255});
        }
    return h;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.png IN.png...\n", argv[0]);
        return 2;
    }
    try {
        std::vector<engine::Bitmap> cells;
        for (int i = 2; i < argc; ++i)
            cells.push_back(halve(engine::Bitmap::load(argv[i])));
        int cellW = 0, cellH = 0;
        for (const auto& c : cells)
            cellW = std::max(cellW, c.width()), cellH = std::max(cellH, c.height());
        const int n = static_cast<int>(cells.size());
        const int cols = std::min(n, kColumns), rows = (n + kColumns - 1) / kColumns;
        engine::Bitmap sheet(kGap + cols * (cellW + kGap), kGap + rows * (cellH + kGap), {40, 44, 56, 255});
        for (int i = 0; i < n; ++i) {
            const int ox = kGap + (i % kColumns) * (cellW + kGap),
                      oy = kGap + (i / kColumns) * (cellH + kGap);
            for (int y = 0; y < cells[i].height(); ++y)
                for (int x = 0; x < cells[i].width(); ++x)
                    sheet.setPixel(ox + x, oy + y, cells[i].pixel(x, y));
        }
        sheet.savePng(argv[1]);
        std::printf("contact sheet: %d renders in %s\n", n, argv[1]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "contact sheet: %s\n", e.what());
        return 1;
    }
}

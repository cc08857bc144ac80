#include "Atlas.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace nimbrel::assets {

Atlas::Atlas(std::string imageAsset, std::string descriptor)
    : imageAsset_(std::move(imageAsset)), descriptor_(std::move(descriptor)) {}

void Atlas::add(const std::string& name, Image image) {
    if (!textures_.emplace(name, std::move(image)).second) {
        throw std::runtime_error("texture '" + name + "' added twice to " + imageAsset_);
    }
}

void Atlas::addFrames(const std::string& prefix, std::vector<Image> frames) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        add(frameName(prefix, static_cast<int>(i) + 1), std::move(frames[i]));
}

std::pair<int, int> Atlas::sizeOf(const std::string& name) const {
    const auto it = textures_.find(name);
    if (it == textures_.end()) throw std::runtime_error("no texture '" + name + "' in " + imageAsset_);
    return {it->second.width(), it->second.height()};
}

std::string frameName(const std::string& prefix, int index) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d", index);
    return prefix + buf;
}

namespace {

// Shelf packing at a fixed sheet width into pages of at most kMaxPagePixels; empty when a
// rectangle is wider than the sheet. A page ends before the shelf that would take it over.
std::vector<AtlasPage> shelfPack(const std::vector<std::pair<std::string, std::pair<int, int>>>& order,
                                 int sheetW) {
    const long maxRows = kMaxPagePixels / sheetW;
    std::vector<AtlasPage> pages(1);
    int x = kAtlasPadding, y = kAtlasPadding, shelfH = 0;
    const auto closePage = [&] { pages.back().height = y + shelfH + kAtlasPadding; };
    for (const auto& [name, wh] : order) {
        const int w = wh.first, h = wh.second;
        if (w + 2 * kAtlasPadding > sheetW) return {};
        if (x + w + kAtlasPadding > sheetW) {
            x = kAtlasPadding;
            y += shelfH + kAtlasPadding;
            shelfH = 0;
        }
        // A new shelf that would not fit the page starts the next one (unless the page is
        // still empty: a texture too large for any page has one to itself).
        if (x == kAtlasPadding && y > kAtlasPadding && y + h + kAtlasPadding > maxRows) {
            closePage();
            pages.emplace_back();
            y = kAtlasPadding;
        }
        pages.back().rects[name] = {x, y, w, h};
        x += w + kAtlasPadding;
        shelfH = std::max(shelfH, h);
    }
    closePage();
    for (AtlasPage& p : pages)
        p.width = sheetW;
    return pages;
}

// Copies `src` to (x, y) of `sheet` and repeats its edge pixels one pixel outward into the
// padding, so a renderer that samples a texel beyond a texture's edge (filtering when scaled,
// or rounding its texture coordinates down) still finds the texture's own edge there.
void blitExtruded(Image& sheet, const Image& src, int x, int y) {
    cairo_t* cr = cairo_create(sheet.surface());
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(src.surface());
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(cr, pat);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x - 1, y - 1, src.width() + 2, src.height() + 2);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    cairo_destroy(cr);
}

std::string xmlEscape(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
            case '&':
                r += "&amp;";
                break;
            case '<':
                r += "&lt;";
                break;
            case '>':
                r += "&gt;";
                break;
            case '"':
                r += "&quot;";
                break;
            default:
                r += c;
        }
    }
    return r;
}

}  // namespace

std::string pageName(const std::string& base, std::size_t index) {
    return index == 0 ? base : base + "_" + std::to_string(index + 1);
}

std::vector<AtlasPage> packPages(const std::map<std::string, std::pair<int, int>>& sizes) {
    std::vector<std::pair<std::string, std::pair<int, int>>> order(sizes.begin(), sizes.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second.second > b.second.second; });
    std::vector<AtlasPage> best;
    long bestCost = -1;
    for (int w = 256; w <= kMaxAtlasSide; w += 128) {
        std::vector<AtlasPage> trial = shelfPack(order, w);
        if (trial.empty()) continue;
        long cost = 0;
        bool fits = true;
        for (const AtlasPage& p : trial) {
            fits = fits && p.height <= kMaxAtlasSide;
            // The area, a little more for a page far from square, and a page's worth of
            // overhead for each page.
            cost += static_cast<long>(w) * p.height + static_cast<long>(std::abs(w - p.height)) * 8 + 65536;
        }
        if (!fits) continue;
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = std::move(trial);
        }
    }
    if (bestCost < 0) throw std::runtime_error("a texture does not fit into a 4096 x 4096 sheet");
    return best;
}

std::uintmax_t Atlas::write(const std::filesystem::path& dir) const {
    std::map<std::string, std::pair<int, int>> sizes;
    for (const auto& [name, img] : textures_)
        sizes[name] = {img.width(), img.height()};
    const std::vector<AtlasPage> pages = packPages(sizes);
    std::uintmax_t written = 0;
    long pixels = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const AtlasPage& page = pages[i];
        pixels += static_cast<long>(page.width) * page.height;
        Image sheet(page.width, page.height);
        for (const auto& [name, r] : page.rects)
            blitExtruded(sheet, textures_.at(name), r.x, r.y);
        const std::string image = pageName(imageAsset_, i) + ".png";
        sheet.writePng(dir / image);

        const auto xmlPath = dir / (pageName(descriptor_, i) + ".xml");
        {
            std::ofstream xml(xmlPath);
            xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            xml << "<TextureAtlas imagePath=\"" << image << "\">\n";
            for (const auto& [name, r] : page.rects) {
                xml << "  <SubTexture name=\"" << xmlEscape(name) << "\" x=\"" << r.x << "\" y=\"" << r.y
                    << "\" width=\"" << r.w << "\" height=\"" << r.h << "\"/>\n";
            }
            xml << "</TextureAtlas>\n";
            if (!xml) throw std::runtime_error("cannot write " + xmlPath.string());
        }
        written += std::filesystem::file_size(dir / image) + std::filesystem::file_size(xmlPath);
    }
    // Further pages left by an earlier, larger packing would be read as part of this atlas.
    for (std::size_t i = pages.size(); std::filesystem::exists(dir / (pageName(descriptor_, i) + ".xml"));
         ++i) {
        std::filesystem::remove(dir / (pageName(descriptor_, i) + ".xml"));
        std::filesystem::remove(dir / (pageName(imageAsset_, i) + ".png"));
    }

    // Contact sheet: every texture on a checkerboard cell with its name underneath.
    const int cols = 6, cellW = 300, cellH = 250, labelH = 36;
    const int n = static_cast<int>(textures_.size());
    const int rows = (n + cols - 1) / cols;
    Image contact(cols * cellW, std::max(1, rows) * (cellH + labelH) + 40);
    {
        Pen pen(contact);
        pen.rect(0, 0, contact.width(), contact.height());
        pen.fill(hex(0x3a3f4b));
        pen.text(imageAsset_ + "  (" + std::to_string(pages.size()) + " page(s), " +
                     std::to_string(pixels / 1000) + " kpx, " + std::to_string(n) + " textures)",
                 contact.width() / 2.0, 20, 18, hex(0xffffff), "DejaVu Sans", true);
        int i = 0;
        for (const auto& [name, img] : textures_) {
            const int cx = (i % cols) * cellW, cy = 40 + (i / cols) * (cellH + labelH);
            for (int ty = 0; ty < cellH; ty += 16) {
                for (int tx = 0; tx < cellW - 8; tx += 16) {
                    pen.rect(cx + 4 + tx, cy + ty, 16, 16);
                    pen.fill(((tx + ty) / 16) % 2 ? hex(0x8a8f99) : hex(0x9da2ab));
                }
            }
            const double s = std::min({1.0, (cellW - 16.0) / img.width(), (cellH - 8.0) / img.height()});
            blit(contact, img, cx + (cellW - img.width() * s) / 2, cy + (cellH - img.height() * s) / 2, s);
            std::string label =
                name + "  " + std::to_string(img.width()) + "x" + std::to_string(img.height());
            double size = 13;
            while (size > 7 && pen.textWidth(label, size, "DejaVu Sans", false) > cellW - 10)
                size -= 0.5;
            pen.text(label, cx + cellW / 2.0, cy + cellH + labelH / 2.0, size, hex(0xffffff), "DejaVu Sans",
                     false);
            ++i;
        }
    }
    std::filesystem::create_directories(dir / "contact");
    const auto contactPath = dir / "contact" / (imageAsset_ + ".png");
    contact.writePng(contactPath);
    return written + std::filesystem::file_size(contactPath);
}

}  // namespace nimbrel::assets

/*
 * Collects named images and writes them as texture sheets, each a PNG with an XML file that lists
 * where every texture lies. The add methods only fill two maps under the same name, one with the
 * full-size image and one with how to store it. All the work happens in write: it reduces and
 * trims each image, merges equal pictures, lets packPages choose a sheet width and shelfPack place
 * the rectangles, then copies the pixels and describes them. Positions on a sheet are in stored
 * pixels, while frames in the XML are in full-size pixels. A contact sheet for viewing is drawn
 * last.
 */
#include "Atlas.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace nimbrel::assets {

Atlas::Atlas(std::string imageAsset, std::string descriptor, Paging paging)
    : imageAsset_(std::move(imageAsset)), descriptor_(std::move(descriptor)), paging_(paging) {}

// A name can be added once; a second add throws and leaves the first image and its storage entry
// as they were. write looks up storage_ for every texture, so both maps must always hold the same
// names.
void Atlas::add(const std::string& name, Image image, Border border) {
    if (!textures_.emplace(name, std::move(image)).second) {
        throw std::runtime_error("texture '" + name + "' added twice to " + imageAsset_);
    }
    storage_[name] = {border, 1};
}

// The full-size image is kept here and shrunk only in write, so sizeOf and the frame sizes in the
// XML still give the original size. The factor is checked before add, so a bad one leaves the
// atlas unchanged.
void Atlas::addReduced(const std::string& name, Image image, int factor) {
    if (factor < 1) throw std::invalid_argument("texture '" + name + "': a reduction below 1");
    add(name, std::move(image));
    storage_[name].factor = factor;
}

// Finds the smallest rectangle holding every pixel whose alpha is not zero, widened by one pixel
// on each side where the image has room. With visible columns 5 to 9 in a 20 pixel wide image, the
// result starts at x 4 and is 7 wide.
AtlasRect visibleBounds(const Image& image) {
    cairo_surface_t* s = image.surface();
    // Cairo may hold pending drawing, so the surface must be flushed before its bytes are read
    // directly.
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int w = image.width(), h = image.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int first = 0;
        // Alpha is the top byte of each native-endian 32-bit pixel, so the shift leaves just the
        // alpha.
        while (first < w && (row[first] >> 24) == 0)
            ++first;
        if (first == w) continue;
        int last = w - 1;
        // Needs no bounds check: the row is known to hold a visible pixel at first, where the scan
        // stops at the latest.
        while ((row[last] >> 24) == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    // A fully transparent image still yields a 1 x 1 rectangle, so its name gets an entry on a
    // sheet.
    if (right < 0) return {0, 0, std::min(w, 1), std::min(h, 1)};
    left = std::max(0, left - 1);
    top = std::max(0, top - 1);
    right = std::min(w - 1, right + 1);
    bottom = std::min(h - 1, bottom + 1);
    return {left, top, right - left + 1, bottom - top + 1};
}

// Frames are numbered from 1, so the first image of prefix "fly" becomes "fly0001".
void Atlas::addFrames(const std::string& prefix, std::vector<Image> frames) {
    for (std::size_t i = 0; i < frames.size(); ++i)
        add(frameName(prefix, static_cast<int>(i) + 1), std::move(frames[i]));
}

std::pair<int, int> Atlas::sizeOf(const std::string& name) const {
    const auto it = textures_.find(name);
    if (it == textures_.end()) throw std::runtime_error("no texture '" + name + "' in " + imageAsset_);
    return {it->second.width(), it->second.height()};
}

// The zero padding makes names sort in frame order up to 9999; a larger index simply takes more
// digits.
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
    // The pixel budget of a page turned into rows for this width: the wider the sheet, the fewer
    // rows it may have.
    const long maxRows = kMaxPagePixels / sheetW;
    std::vector<AtlasPage> pages(1);
    int x = kAtlasPadding, y = kAtlasPadding, shelfH = 0;
    // Reads y and shelfH as they stand when it is called, so it must run before y is reset for the
    // next page.
    const auto closePage = [&] { pages.back().height = y + shelfH + kAtlasPadding; };
    for (const auto& [name, wh] : order) {
        const int w = wh.first, h = wh.second;
        if (w + 2 * kAtlasPadding > sheetW) return {};
        // The shelf is full, so the next one starts below its tallest rectangle plus the padding.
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
        // The caller passes the rectangles tallest first, so the first on a shelf sets its height
        // and testing that one against the page limit covers the whole shelf.
        shelfH = std::max(shelfH, h);
    }
    closePage();
    for (AtlasPage& p : pages)
        p.width = sheetW;
    return pages;
}

// Copies the part `part` of `src` to (x, y) of `sheet` and repeats its edge pixels one pixel
// outward into the padding, so a renderer that samples a texel beyond a texture's edge
// (filtering when scaled, or rounding its texture coordinates down) still finds the texture's
// own edge there.
void blitExtruded(Image& sheet, const Image& src, const AtlasRect& part, int x, int y) {
    // A sub-surface limits the source to the part, so the padding repeats the part's own edge
    // rather than picking up pixels that lie beyond it in src.
    cairo_surface_t* piece =
        cairo_surface_create_for_rectangle(src.surface(), part.x, part.y, part.w, part.h);
    cairo_t* cr = cairo_create(sheet.surface());
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(piece);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // The pattern matrix maps sheet coordinates to source coordinates, hence the negative offsets:
    // sheet pixel (x, y) reads pixel (0, 0) of the piece.
    cairo_matrix_init_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(cr, pat);
    // SOURCE replaces the target, alpha included, instead of blending with it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x - 1, y - 1, part.w + 2, part.h + 2);
    cairo_fill(cr);
    cairo_pattern_destroy(pat);
    cairo_destroy(cr);
    cairo_surface_destroy(piece);
}

// `image` at 1/factor of its size (rounded up; the part past its edge stays transparent),
// each pixel the mean of the ones it stands for.
Image reduce(const Image& image, int factor) {
    // Rounds up so that no edge pixels are lost: a width of 101 at factor 4 gives 26.
    Image out((image.width() + factor - 1) / factor, (image.height() + factor - 1) / factor);
    cairo_t* cr = cairo_create(out.surface());
    cairo_scale(cr, 1.0 / factor, 1.0 / factor);
    cairo_set_source_surface(cr, image.surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

// The bytes of the part `part` of `image`, with its size, for finding equal pictures.
std::string pixelsOf(const Image& image, const AtlasRect& part) {
    cairo_surface_flush(image.surface());
    const unsigned char* data = cairo_image_surface_get_data(image.surface());
    const int stride = cairo_image_surface_get_stride(image.surface());
    // The size goes in front because the bytes alone can't tell a 2 x 8 picture from a 4 x 4 one
    // of a single colour.
    std::string bytes = std::to_string(part.w) + "x" + std::to_string(part.h) + ":";
    // Copies row by row, since the stride may be longer than the row and the bytes after it must
    // not affect the comparison.
    for (int y = part.y; y < part.y + part.h; ++y)
        bytes.append(
            reinterpret_cast<const char*>(data + static_cast<std::ptrdiff_t>(y) * stride + part.x * 4),
            static_cast<std::size_t>(part.w) * 4);
    return bytes;
}

// Covers what a double-quoted attribute value needs; an apostrophe may stand there as it is.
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

// The first page keeps the plain name and the next ones count from 2: "base", "base_2", "base_3".
// The clean-up at the end of write relies on this sequence having no gaps.
std::string pageName(const std::string& base, std::size_t index) {
    return index == 0 ? base : base + "_" + std::to_string(index + 1);
}

std::vector<AtlasPage> packPages(const std::map<std::string, std::pair<int, int>>& sizes) {
    std::vector<std::pair<std::string, std::pair<int, int>>> order(sizes.begin(), sizes.end());
    // Tall rectangles first keeps shelves evenly filled. The map delivers names in order and the
    // stable sort keeps that order among equal heights, so the same sizes always give the same
    // layout.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second.second > b.second.second; });
    std::vector<AtlasPage> best;
    long bestCost = -1;
    // Tries each width and keeps the cheapest packing. One page of 512 x 500 costs 256000 + 12 * 8
    // + 65536 = 321632. On equal cost the narrower sheet wins, because a later one must be
    // strictly cheaper.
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

// Returns the total size in bytes of the sheets, their XML files and the contact sheet.
std::uintmax_t Atlas::write(const std::filesystem::path& dir) const {
    // The pictures reduced for storage, and the part of each stored picture that goes on the
    // sheet (in its stored pixels).
    std::map<std::string, Image> reduced;
    std::map<std::string, AtlasRect> parts;
    std::map<std::string, std::pair<int, int>> sizes;
    for (const auto& [name, img] : textures_) {
        const Storage& how = storage_.at(name);
        if (how.factor > 1) reduced.emplace(name, reduce(img, how.factor));
        const Image& stored = how.factor > 1 ? reduced.at(name) : img;
        const AtlasRect part = how.border == Border::Trim ? visibleBounds(stored)
                                                          : AtlasRect{0, 0, stored.width(), stored.height()};
        parts[name] = part;
        sizes[name] = {part.w, part.h};
    }
    // The explicit reference return type keeps the lambda from copying a whole image on each call.
    const auto storedImage = [&](const std::string& name) -> const Image& {
        const auto it = reduced.find(name);
        return it != reduced.end() ? it->second : textures_.at(name);
    };
    // A texture whose stored pixels equal an earlier one's (an animation's held or repeated
    // frames) shares that one's rectangle: only the first is packed.
    std::map<std::string, std::string> sameAs;
    {
        std::map<std::string, std::string> firstWith;  // stored pixels -> name
        for (const auto& [name, part] : parts) {
            // Names come in sorted order, so the first of several equal pictures is the one kept.
            // sameAs thus always points to a packed texture, never to another duplicate, and one
            // lookup is enough later.
            const auto [it, first] = firstWith.emplace(pixelsOf(storedImage(name), part), name);
            if (!first) {
                sameAs[name] = it->second;
                sizes.erase(name);
            }
        }
    }
    std::vector<AtlasPage> pages;
    if (paging_ == Paging::Packed)
        pages = packPages(sizes);
    else
        for (const auto& one : sizes)
            pages.push_back(packPages({one}).front());
    // Duplicates join the page that holds their original, so they get their own XML entry there.
    for (AtlasPage& page : pages)
        for (const auto& [name, original] : sameAs)
            if (const auto it = page.rects.find(original); it != page.rects.end())
                page.rects[name] = it->second;
    std::uintmax_t written = 0;
    long pixels = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const AtlasPage& page = pages[i];
        pixels += static_cast<long>(page.width) * page.height;
        Image sheet(page.width, page.height);
        for (const auto& [name, r] : page.rects)
            if (!sameAs.count(name)) blitExtruded(sheet, storedImage(name), parts.at(name), r.x, r.y);
        const std::string image = pageName(imageAsset_, i) + ".png";
        sheet.writePng(dir / image);

        const auto xmlPath = dir / (pageName(descriptor_, i) + ".xml");
        {
            std::ofstream xml(xmlPath);
            xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
            xml << "<TextureAtlas imagePath=\"" << image << "\">\n";
            for (const auto& [name, r] : page.rects) {
                xml << "  <SubTexture name=\"" << xmlEscape(name) << "\" x=\"" << r.x << "\" y=\"" << r.y
                    << "\" width=\"" << r.w << "\" height=\"" << r.h << '"';
                const Image& whole = textures_.at(name);
                // Looked up by the duplicate's own name: two frames with equal trimmed pixels can
                // sit at different offsets in their full images, and each keeps its own frame.
                const AtlasRect& part = parts.at(name);
                const int f = storage_.at(name).factor;
                if (f > 1) xml << " scale=\"" << f << '"';
                // The frame restores the full-size picture around the stored part. At factor 2, a
                // part starting at stored x 10 gives frameX -20. Reduced textures always get a
                // frame, since rounding up can make the scaled size exceed the original: 101
                // becomes 51, which scales back to 102.
                if (f > 1 || part.w != whole.width() || part.h != whole.height())
                    xml << " frameX=\"" << -part.x * f << "\" frameY=\"" << -part.y * f << "\" frameWidth=\""
                        << whole.width() << "\" frameHeight=\"" << whole.height() << '"';
                xml << "/>\n";
            }
            xml << "</TextureAtlas>\n";
            if (!xml) throw std::runtime_error("cannot write " + xmlPath.string());
        }
        // The stream's scope has ended by now, so the XML is flushed and its file size is
        // complete.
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
    // The extra 40 pixels at the top hold the caption; at least one row is kept so that an empty
    // atlas still gives a valid image.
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
            // Shrinks large textures to fit the cell but never enlarges small ones. A 1024 x 768
            // image gets min(284 / 1024, 242 / 768), about 0.28.
            const double s = std::min({1.0, (cellW - 16.0) / img.width(), (cellH - 8.0) / img.height()});
            blit(contact, img, cx + (cellW - img.width() * s) / 2, cy + (cellH - img.height() * s) / 2, s);
            std::string label =
                name + "  " + std::to_string(img.width()) + "x" + std::to_string(img.height());
            double size = 13;
            // Narrows a long label in half-point steps and stops at size 7, even if it is still
            // wider than the cell.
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

/*
 * Reads XML atlas descriptors and hands out their named regions as Textures over shared page
 * images. Both load() and loadOnDemand() list the descriptor files, build a one-page atlas from
 * each through the constructor, which checks the regions, and merge them with addPage(). They
 * differ in when the image is decoded: at once, or when its pixels are first needed. A region
 * refers to its image by index into pages_, so the order of the pages must not change once regions
 * point to them.
 */
#include "engine/gfx/TextureAtlas.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "engine/gfx/PngReader.h"

namespace engine {

// pages_ is filled from source_, not from the parameter, which has been moved from by then;
// source_ must therefore stay declared before pages_.
TextureAtlas::TextureAtlas(std::shared_ptr<const TextureSource> source, std::string_view descriptorXml)
    : source_(std::move(source)), pages_{source_} {
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer(descriptorXml.data(), descriptorXml.size(), pugi::parse_default);
    if (!parsed) throw std::runtime_error(std::string("texture atlas: ") + parsed.description());
    const pugi::xml_node root = doc.child("TextureAtlas");
    if (!root) throw std::runtime_error("texture atlas: no TextureAtlas element");
    for (const pugi::xml_node sub : root.children("SubTexture")) {
        const std::string name = sub.attribute("name").as_string();
        if (name.empty()) throw std::runtime_error("texture atlas: SubTexture without a name");
        Region r;
        // A missing attribute reads as 0.
        r.rect = {sub.attribute("x").as_double(), sub.attribute("y").as_double(),
                  sub.attribute("width").as_double(), sub.attribute("height").as_double()};
        // Written as "not inside" so that a NaN, which fails every comparison, is refused too.
        const bool inside =
            r.rect.x >= 0 && r.rect.y >= 0 && r.rect.width >= 0 && r.rect.height >= 0 &&
            std::isfinite(r.rect.right()) && std::isfinite(r.rect.bottom()) &&
            (!source_ || (r.rect.right() <= source_->width() && r.rect.bottom() <= source_->height()));
        // A region may touch the image's edge: x 96 with width 32 fits an image 128 wide. Without
        // a source there is no size to compare with, and only the signs and finiteness are
        // checked.
        if (!inside)
            throw std::runtime_error("texture atlas: region of '" + name + "' lies outside the image");
        // Without the attribute, pixels are drawn at their stored size.
        r.scale = sub.attribute("scale").as_double(1);
        if (!(r.scale > 0) || !std::isfinite(r.scale))
            throw std::runtime_error("texture atlas: scale of '" + name + "' is not a positive number");
        // frameWidth alone decides whether there is a frame; the other frame attributes read as 0
        // when missing.
        if (sub.attribute("frameWidth")) {
            r.frame = Rect{sub.attribute("frameX").as_double(), sub.attribute("frameY").as_double(),
                           sub.attribute("frameWidth").as_double(), sub.attribute("frameHeight").as_double()};
            if (!std::isfinite(r.frame->x) || !std::isfinite(r.frame->y) || !std::isfinite(r.frame->width) ||
                !std::isfinite(r.frame->height))
                throw std::runtime_error("texture atlas: frame of '" + name + "' is not a set of numbers");
        }
        // Within one descriptor the last region of a name wins, unlike between pages, where
        // addPage() keeps the first.
        regions_.insert_or_assign(name, r);
    }
}

// For "ui.xml" this looks for "ui_2.xml", "ui_3.xml" and so on, and stops at the first gap:
// "ui_4.xml" is not found without "ui_3.xml". The first file is listed unchecked, so the result is
// never empty and a missing descriptor is reported when it is read.
std::vector<std::filesystem::path> TextureAtlas::pageFiles(const std::filesystem::path& descriptor) {
    std::vector<std::filesystem::path> files{descriptor};
    for (int n = 2;; ++n) {
        auto next = descriptor;
        next.replace_filename(descriptor.stem().string() + "_" + std::to_string(n) +
                              descriptor.extension().string());
        std::error_code ec;
        if (!std::filesystem::exists(next, ec)) break;
        files.push_back(std::move(next));
    }
    return files;
}

TextureAtlas TextureAtlas::load(const std::filesystem::path& descriptor) {
    const auto files = pageFiles(descriptor);
    TextureAtlas atlas = loadPage(files.front());
    for (std::size_t i = 1; i < files.size(); ++i)
        atlas.addPage(loadPage(files[i]));
    return atlas;
}

void TextureAtlas::addPage(TextureAtlas page) {
    // Taken before the new pages are appended. If this atlas has 2 pages, page 0 of the incoming
    // one becomes page 2.
    const std::size_t base = pages_.size();
    for (auto& p : page.pages_)
        pages_.push_back(std::move(p));
    for (auto& [name, region] : page.regions_) {
        region.page += base;
        // Leaves an existing name alone, so the earlier page wins.
        regions_.emplace(name, region);
    }
}

namespace {

struct PageFile {
    std::string xml;
    std::filesystem::path image;  // beside the descriptor
    std::string imagePath;        // as the descriptor names it
};

// Reads a descriptor just far enough to find its image. The text is kept as well, because the
// TextureAtlas constructor parses it again for the regions.
PageFile readPageFile(const std::filesystem::path& descriptor) {
    std::ifstream in(descriptor, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open texture atlas " + descriptor.string());
    std::ostringstream text;
    text << in.rdbuf();
    pugi::xml_document doc;
    PageFile page{text.str(), {}, {}};
    if (!doc.load_string(page.xml.c_str()))
        throw std::runtime_error("texture atlas " + descriptor.string() + " is not valid XML");
    page.imagePath = doc.child("TextureAtlas").attribute("imagePath").as_string();
    if (page.imagePath.empty())
        throw std::runtime_error("texture atlas " + descriptor.string() + " names no image");
    page.image = descriptor.parent_path() / page.imagePath;
    return page;
}

}  // namespace

// Reads only each image's size now, which is enough to check the regions; the pixels are decoded
// when the source calls its loader.
TextureAtlas TextureAtlas::loadOnDemand(const std::filesystem::path& descriptor) {
    std::optional<TextureAtlas> atlas;
    for (const auto& file : pageFiles(descriptor)) {
        const PageFile page = readPageFile(file);
        const PngSize size = readPngSize(page.image);
        // The loader captures the path by value because it runs after `page` is gone.
        auto source = std::make_shared<TextureSource>(
            size.width, size.height, [image = page.image] { return Bitmap::load(image); }, page.imagePath);
        try {
            TextureAtlas one(std::move(source), page.xml);
            if (atlas)
                atlas->addPage(std::move(one));
            else
                atlas.emplace(std::move(one));
        } catch (const std::runtime_error& e) {
            // The constructor's messages do not say which descriptor failed, so its name is put in
            // front.
            throw std::runtime_error(file.string() + ": " + e.what());
        }
    }
    // pageFiles() returns at least one file, so the optional is filled here.
    return std::move(*atlas);
}

TextureAtlas TextureAtlas::loadPage(const std::filesystem::path& descriptor) {
    const PageFile page = readPageFile(descriptor);
    auto source = std::make_shared<TextureSource>(Bitmap::load(page.image), page.imagePath);
    try {
        return TextureAtlas(std::move(source), page.xml);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(descriptor.string() + ": " + e.what());
    }
}

// The Texture shares ownership of its page, so it stays usable after the atlas is destroyed. An
// unknown name gives nullopt.
std::optional<Texture> TextureAtlas::texture(std::string_view name) const {
    const auto it = regions_.find(name);
    if (it == regions_.end()) return std::nullopt;
    return Texture(pages_[it->second.page], it->second.rect, it->second.frame, it->second.scale);
}

std::vector<Texture> TextureAtlas::textures(std::string_view prefix) const {
    std::vector<Texture> out;
    // Names with a common prefix lie next to each other in the sorted map, so the walk starts at
    // the first candidate and ends at the first name that does not match. An empty prefix yields
    // every region.
    for (auto it = regions_.lower_bound(prefix); it != regions_.end() && it->first.starts_with(prefix); ++it)
        out.emplace_back(pages_[it->second.page], it->second.rect, it->second.frame, it->second.scale);
    return out;
}

std::vector<std::string> TextureAtlas::names(std::string_view prefix) const {
    std::vector<std::string> out;
    // The same walk as in textures(), so for one prefix the two results match index by index.
    for (auto it = regions_.lower_bound(prefix); it != regions_.end() && it->first.starts_with(prefix); ++it)
        out.push_back(it->first);
    return out;
}

}  // namespace engine

#include "engine/gfx/TextureAtlas.h"

#include <cmath>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

namespace engine {

TextureAtlas::TextureAtlas(std::shared_ptr<const TextureSource> source, std::string_view descriptorXml)
    : source_(std::move(source)) {
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer(descriptorXml.data(), descriptorXml.size(), pugi::parse_default);
    if (!parsed) throw std::runtime_error(std::string("texture atlas: ") + parsed.description());
    const pugi::xml_node root = doc.child("TextureAtlas");
    if (!root) throw std::runtime_error("texture atlas: no TextureAtlas element");
    for (const pugi::xml_node sub : root.children("SubTexture")) {
        const std::string name = sub.attribute("name").as_string();
        if (name.empty()) throw std::runtime_error("texture atlas: SubTexture without a name");
        Region r;
        r.rect = {sub.attribute("x").as_double(), sub.attribute("y").as_double(),
                  sub.attribute("width").as_double(), sub.attribute("height").as_double()};
        // Written as "not inside" so that a NaN, which fails every comparison, is refused too.
        const bool inside =
            r.rect.x >= 0 && r.rect.y >= 0 && r.rect.width >= 0 && r.rect.height >= 0 &&
            std::isfinite(r.rect.right()) && std::isfinite(r.rect.bottom()) &&
            (!source_ || (r.rect.right() <= source_->width() && r.rect.bottom() <= source_->height()));
        if (!inside)
            throw std::runtime_error("texture atlas: region of '" + name + "' lies outside the image");
        if (sub.attribute("frameWidth")) {
            r.frame = Rect{sub.attribute("frameX").as_double(), sub.attribute("frameY").as_double(),
                           sub.attribute("frameWidth").as_double(), sub.attribute("frameHeight").as_double()};
            if (!std::isfinite(r.frame->x) || !std::isfinite(r.frame->y) || !std::isfinite(r.frame->width) ||
                !std::isfinite(r.frame->height))
                throw std::runtime_error("texture atlas: frame of '" + name + "' is not a set of numbers");
        }
        regions_.insert_or_assign(name, r);
    }
}

TextureAtlas TextureAtlas::load(const std::filesystem::path& descriptor) {
    std::ifstream in(descriptor, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open texture atlas " + descriptor.string());
    std::ostringstream text;
    text << in.rdbuf();
    pugi::xml_document doc;
    const std::string xml = text.str();
    if (!doc.load_string(xml.c_str()))
        throw std::runtime_error("texture atlas " + descriptor.string() + " is not valid XML");
    const std::string imagePath = doc.child("TextureAtlas").attribute("imagePath").as_string();
    if (imagePath.empty())
        throw std::runtime_error("texture atlas " + descriptor.string() + " names no image");
    auto source =
        std::make_shared<TextureSource>(Bitmap::load(descriptor.parent_path() / imagePath), imagePath);
    try {
        return TextureAtlas(std::move(source), xml);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(descriptor.string() + ": " + e.what());
    }
}

std::optional<Texture> TextureAtlas::texture(std::string_view name) const {
    const auto it = regions_.find(name);
    if (it == regions_.end()) return std::nullopt;
    return Texture(source_, it->second.rect, it->second.frame);
}

std::vector<Texture> TextureAtlas::textures(std::string_view prefix) const {
    std::vector<Texture> out;
    for (auto it = regions_.lower_bound(prefix); it != regions_.end() && it->first.starts_with(prefix); ++it)
        out.emplace_back(source_, it->second.rect, it->second.frame);
    return out;
}

std::vector<std::string> TextureAtlas::names(std::string_view prefix) const {
    std::vector<std::string> out;
    for (auto it = regions_.lower_bound(prefix); it != regions_.end() && it->first.starts_with(prefix); ++it)
        out.push_back(it->first);
    return out;
}

}  // namespace engine

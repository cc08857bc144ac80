#pragma once
// Named sub-textures of one image, read from the common XML atlas descriptor:
//   <TextureAtlas imagePath="sheet.png">
//     <SubTexture name="a" x="0" y="0" width="10" height="10"
//                 frameX="-1" frameY="-2" frameWidth="12" frameHeight="14"/>   (frame optional)
//   </TextureAtlas>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gfx/Texture.h"

namespace engine {

class TextureAtlas {
  public:
    // Parses `descriptorXml` for regions of `source`. Throws std::runtime_error on a malformed
    // descriptor or a region outside the image.
    TextureAtlas(std::shared_ptr<const TextureSource> source, std::string_view descriptorXml);
    // Reads the descriptor file and the image it names (relative to the descriptor).
    static TextureAtlas load(const std::filesystem::path& descriptor);

    // nullopt when no sub-texture has that name.
    std::optional<Texture> texture(std::string_view name) const;
    // Every sub-texture whose name begins with `prefix`, in name order (all when empty).
    std::vector<Texture> textures(std::string_view prefix = {}) const;
    std::vector<std::string> names(std::string_view prefix = {}) const;
    std::size_t size() const { return regions_.size(); }
    const std::shared_ptr<const TextureSource>& source() const { return source_; }

  private:
    struct Region {
        Rect rect;
        std::optional<Rect> frame;
    };
    std::shared_ptr<const TextureSource> source_;
    std::map<std::string, Region, std::less<>> regions_;
};

}  // namespace engine

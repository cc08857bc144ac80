#pragma once
// Named sub-textures of one image, read from the common XML atlas descriptor:
//   <TextureAtlas imagePath="sheet.png">
//     <SubTexture name="a" x="0" y="0" width="10" height="10"
//                 frameX="-1" frameY="-2" frameWidth="12" frameHeight="14"/>   (frame optional)
//     <SubTexture name="sky" x="0" y="12" width="64" height="32" scale="2"
//                 frameX="0" frameY="0" frameWidth="128" frameHeight="64"/>
//   </TextureAtlas>
// A region with a scale is stored at 1/scale of the size it is drawn at (a smooth picture kept
// at lower resolution); its x, y, width and height are the image's pixels, its frame drawn ones.
// A large atlas comes as pages, each an image with its own descriptor: sheet.xml, then
// sheet_2.xml, sheet_3.xml, ... beside it; together they are one atlas.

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
    // Reads the descriptor file and the image it names (relative to the descriptor), and the
    // further pages beside it (descriptor_2.xml, ...) until one is missing.
    static TextureAtlas load(const std::filesystem::path& descriptor);
    // The descriptor files of the atlas whose first page is `descriptor`, in page order: the
    // ones that exist.
    static std::vector<std::filesystem::path> pageFiles(const std::filesystem::path& descriptor);
    // Reads one page: the descriptor and the image it names.
    static TextureAtlas loadPage(const std::filesystem::path& descriptor);
    // As load(), but each page's image is read on demand (see TextureSource): only the
    // descriptors and the images' sizes are read now.
    static TextureAtlas loadOnDemand(const std::filesystem::path& descriptor);
    // Takes the regions and image of `page` into this atlas; a name already here keeps its
    // first region.
    void addPage(TextureAtlas page);

    // nullopt when no sub-texture has that name.
    std::optional<Texture> texture(std::string_view name) const;
    // Every sub-texture whose name begins with `prefix`, in name order (all when empty).
    std::vector<Texture> textures(std::string_view prefix = {}) const;
    std::vector<std::string> names(std::string_view prefix = {}) const;
    std::size_t size() const { return regions_.size(); }
    // The image of the first page.
    const std::shared_ptr<const TextureSource>& source() const { return source_; }
    // The images of every page, in page order.
    const std::vector<std::shared_ptr<const TextureSource>>& pages() const { return pages_; }

  private:
    struct Region {
        Rect rect;
        std::optional<Rect> frame;
        double scale = 1;
        std::size_t page = 0;
    };
    std::shared_ptr<const TextureSource> source_;
    std::vector<std::shared_ptr<const TextureSource>> pages_;
    std::map<std::string, Region, std::less<>> regions_;
};

}  // namespace engine

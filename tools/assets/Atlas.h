// Texture atlases: named pictures packed into one PNG with an XML descriptor.
//
// Descriptor format (the common XML atlas format):
//   <TextureAtlas imagePath="RavenImage.png">
//     <SubTexture name="FLIGHT/raven_fly_0001" x=".." y=".." width=".." height=".."/>
//   </TextureAtlas>
// Sub-textures are written in name order, so a name prefix lists an animation's
// frames in order. Rectangles are packed with 2 pixels of transparent padding.
// A texture's fully transparent border is cut off before packing, all but one pixel of it, and
// the descriptor gives the picture's whole size as its frame:
//     <SubTexture name=".." x=".." y=".." width=".." height=".." frameX="-left" frameY="-top"
//                 frameWidth="whole width" frameHeight="whole height"/>
// so a renderer draws the same picture from fewer pixels (the pixel left around the cut keeps
// the filtered edge as it was). Textures whose stored pixels are equal (an animation's repeated
// frames) share one rectangle.
// An atlas too large for one page of kMaxPagePixels is written as several pages, each a
// PNG with its own descriptor: RavenImage.png with RavenXML.xml, then RavenImage_2.png with
// RavenXML_2.xml, and so on. A page never exceeds 4096 x 4096 (the usual GPU texture
// limit); small pages let a game make each texture in one short frame and keep in memory
// only the pages it shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Canvas.h"

namespace nimbrel::assets {

inline constexpr int kAtlasPadding = 2;
inline constexpr int kMaxAtlasSide = 4096;
// About 10 MiB of pixels: a software renderer makes such a texture in about 10 ms.
inline constexpr long kMaxPagePixels = 2560L * 1024;

struct AtlasRect {
    int x = 0, y = 0, w = 0, h = 0;
};

class Atlas final {
  public:
    // How textures share pages: packed together, or each on a page of its own (for pictures
    // that come and go alone, so only the ones shown need be in memory).
    enum class Paging { Packed, OnePerPage };
    // imageAsset: "RavenImage" (written as RavenImage.png); descriptor: "RavenXML".
    Atlas(std::string imageAsset, std::string descriptor, Paging paging = Paging::Packed);

    // Whether a texture's transparent border may be cut off: kept for a texture that the game
    // cuts into parts at offsets of its own.
    enum class Border { Trim, Keep };
    // Adds a texture; a second texture under the same name is an error.
    void add(const std::string& name, Image image, Border border = Border::Trim);
    // Adds a smooth picture (a gradient, haze) stored at 1/`factor` of its size each way, to
    // be drawn filtered at its whole size: the descriptor gives it scale="factor" and its whole
    // size as its frame. Sharp edges (outlines, text) would blur: those go in with add().
    void addReduced(const std::string& name, Image image, int factor);
    // Adds numbered frames prefix0001, prefix0002, ...
    void addFrames(const std::string& prefix, std::vector<Image> frames);

    const std::string& imageAsset() const { return imageAsset_; }
    const std::string& descriptor() const { return descriptor_; }
    const std::map<std::string, Image>& textures() const { return textures_; }
    // Size of a texture already added; throws if absent.
    std::pair<int, int> sizeOf(const std::string& name) const;

    // Packs, then writes each page's <dir>/<imageAsset>.png and <dir>/<descriptor>.xml (see
    // pageName), and a labelled contact sheet <dir>/contact/<imageAsset>.png. Returns bytes
    // written.
    std::uintmax_t write(const std::filesystem::path& dir) const;

  private:
    std::string imageAsset_;
    std::string descriptor_;
    Paging paging_;
    std::map<std::string, Image> textures_;
    struct Storage {
        Border border = Border::Trim;
        int factor = 1;  // stored at 1/factor of its size
    };
    std::map<std::string, Storage> storage_;
};

// The part of `image` that holds anything but fully transparent pixels, grown by one pixel on
// each side within the image; the whole image when nothing is transparent, and one transparent
// pixel when everything is.
AtlasRect visibleBounds(const Image& image);

struct AtlasPage {
    int width = 0, height = 0;
    std::map<std::string, AtlasRect> rects;
};

// Shelf packing of the given sizes, tallest first, into pages of one width and at most
// kMaxPagePixels each (a texture larger than that has a page to itself), at the width that
// wastes least; throws std::runtime_error when a texture exceeds 4096 x 4096.
std::vector<AtlasPage> packPages(const std::map<std::string, std::pair<int, int>>& sizes);

// The file names of page `index` (from 0): "RavenImage", then "RavenImage_2", ...
std::string pageName(const std::string& base, std::size_t index);

// Frame name: prefix + four-digit number from 1.
std::string frameName(const std::string& prefix, int index);

}  // namespace nimbrel::assets

/*
 * Checks how a texture atlas turns an XML descriptor into named regions of one or more page
 * images. The first tests build the atlas in memory from a plain source and a descriptor string,
 * and look at name order, frames, scale and the reasons given for refusal. The later ones write
 * images and descriptors to a temporary folder and load them from there, either with their pixels
 * at once or on demand. On demand, a page goes from pending to read and back to pending when
 * evicted, while its size and regions stay known.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestTextures.h"
#include "engine/gfx/TextureAtlas.h"

namespace engine {
namespace {

// The walk frames are listed backwards, so a lookup that kept the file's order would show. All
// regions fit a 128 × 64 page, the size the tests using this text give it; the furthest right,
// "haze", ends at x = 106.
constexpr const char* kDescriptor = R"(<?xml version="1.0" encoding="utf-8"?>
<TextureAtlas imagePath="sheet.png">
  <SubTexture name="WALK/raven_walk_0010" x="40" y="0" width="10" height="10"/>
  <SubTexture name="WALK/raven_walk_0002" x="20" y="0" width="10" height="10"/>
  <SubTexture name="WALK/raven_walk_0001" x="0" y="0" width="10" height="10"/>
  <SubTexture name="WALKING" x="0" y="20" width="5" height="5"/>
  <SubTexture name="legs" x="60" y="0" width="8" height="6" frameX="-2" frameY="-3" frameWidth="12" frameHeight="10"/>
  <SubTexture name="sky" x="80" y="0" width="16" height="8" scale="2"/>
  <SubTexture name="haze" x="100" y="0" width="6" height="5" scale="2" frameX="-4" frameY="0" frameWidth="17" frameHeight="10"/>
</TextureAtlas>)";

TEST(TextureAtlas, LooksUpByNameAndByPrefixInNameOrder) {
    // Only the size of the source matters here, as the regions are checked against it; no pixel is
    // looked at.
    TextureAtlas atlas(testing::solidSource(128, 64, {}), kDescriptor);
    EXPECT_EQ(atlas.size(), 7u);
    // Names sort as text, and the padding with zeros makes that the order of the numbers too:
    // without it "10" would come before "2".
    EXPECT_EQ(
        atlas.names("WALK/raven_walk_"),
        (std::vector<std::string>{"WALK/raven_walk_0001", "WALK/raven_walk_0002", "WALK/raven_walk_0010"}));
    const auto frames = atlas.textures("WALK/raven_walk_");
    ASSERT_EQ(frames.size(), 3u);
    // In the descriptor's order these would be 40, 20, 0.
    EXPECT_EQ(frames[0].region().x, 0);
    EXPECT_EQ(frames[1].region().x, 20);
    EXPECT_EQ(frames[2].region().x, 40);
    // A prefix is a prefix: "WALK" also takes "WALKING".
    EXPECT_EQ(atlas.textures("WALK").size(), 4u);
    EXPECT_TRUE(atlas.textures("nope").empty());
    // A single lookup needs the whole name; a prefix that three frames share finds nothing.
    EXPECT_FALSE(atlas.texture("WALK/raven_walk_").has_value());
}

TEST(TextureAtlas, FrameRectangleGivesLogicalSizeAndPlacement) {
    TextureAtlas atlas(testing::solidSource(128, 64, {}), kDescriptor);
    const auto legs = atlas.texture("legs");
    ASSERT_TRUE(legs);
    // The logical size is the frame's, 12 × 10, not the stored 8 × 6. A frameX of -2 and frameY of
    // -3 put the picture 2 right and 3 down inside it, leaving 2 empty columns on the right and 1
    // empty row below.
    EXPECT_EQ(legs->width(), 12);
    EXPECT_EQ(legs->height(), 10);
    EXPECT_EQ(legs->drawnRect(), (Rect{2, 3, 8, 6}));
    const auto plain = atlas.texture("WALKING");
    // Without frame attributes the picture fills its logical size from the origin.
    EXPECT_EQ(plain->drawnRect(), (Rect{0, 0, 5, 5}));
}

// A picture stored at half size is drawn at its whole size, from the same texels.
TEST(TextureAtlas, ScaleDrawsAStoredRegionLarger) {
    TextureAtlas atlas(testing::solidSource(128, 64, {}), kDescriptor);
    const auto sky = atlas.texture("sky");
    ASSERT_TRUE(sky);
    EXPECT_EQ(sky->width(), 32);
    EXPECT_EQ(sky->height(), 16);
    EXPECT_EQ(sky->drawnRect(), (Rect{0, 0, 32, 16}));
    // Texture coordinates use the stored 16 × 8 region, unscaled, as fractions of the page: x
    // starts at 80 / 128 = 0.625 and spans 0.125. The page's sides are powers of two, so the
    // fractions are exact and can be compared for equality.
    EXPECT_EQ(sky->uv(), (Rect{80.0 / 128, 0, 16.0 / 128, 8.0 / 64}));
    // With a frame: the frame is in drawn pixels, the region's extent is scaled.
    const auto haze = atlas.texture("haze");
    EXPECT_EQ(haze->width(), 17);
    EXPECT_EQ(haze->height(), 10);
    // The stored 6 × 5 doubles to 12 × 10, but the offset of 4 is not doubled. The picture covers
    // columns 4 to 15 of 17, leaving one empty on the right.
    EXPECT_EQ(haze->drawnRect(), (Rect{4, 0, 12, 10}));
}

TEST(TextureAtlas, RejectsBadDescriptorsWithAReason) {
    const auto src = testing::solidSource(32, 32, {});
    // Each descriptor is paired with a piece of the message it must cause. The first asks for 40
    // columns of a 32-wide page. The scales cover more than zero and negatives: "nan" compares
    // false with every number and "inf" is greater than zero, so a plain test against zero would
    // not settle both.
    const std::pair<const char*, const char*> cases[] = {
        {"<TextureAtlas><SubTexture name='a' x='0' y='0' width='40' height='4'/></TextureAtlas>", "outside"},
        {"<TextureAtlas><SubTexture x='0' y='0' width='4' height='4'/></TextureAtlas>", "without a name"},
        {"<Atlas/>", "no TextureAtlas"},
        {"<TextureAtlas", "texture atlas"},
        {"<TextureAtlas><SubTexture name='a' x='0' y='0' width='4' height='4' scale='0'/></TextureAtlas>",
         "scale"},
        {"<TextureAtlas><SubTexture name='a' x='0' y='0' width='4' height='4' scale='-2'/></TextureAtlas>",
         "scale"},
        {"<TextureAtlas><SubTexture name='a' x='0' y='0' width='4' height='4' scale='nan'/></TextureAtlas>",
         "scale"},
        {"<TextureAtlas><SubTexture name='a' x='0' y='0' width='4' height='4' scale='inf'/></TextureAtlas>",
         "scale"},
    };
    for (const auto& [xml, reason] : cases) {
        try {
            // The constructor itself must throw, so no atlas is ever made from a bad descriptor.
            TextureAtlas atlas(src, xml);
            ADD_FAILURE() << "accepted: " << xml;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
}

TEST(TextureAtlas, LoadsDescriptorAndImageFromDisk) {
    const auto dir = std::filesystem::temp_directory_path() / "nimbrel-atlas-test";
    std::filesystem::create_directories(dir);
    // The name and the size both follow the descriptor: its imagePath is sheet.png, and its
    // regions need a page this large.
    Bitmap(128, 64, {10, 20, 30, 255}).savePng(dir / "sheet.png");
    // The temporary stream closes with the statement, so the descriptor is complete before it is
    // loaded.
    std::ofstream(dir / "sheet.xml") << kDescriptor;
    const TextureAtlas atlas = TextureAtlas::load(dir / "sheet.xml");
    EXPECT_EQ(atlas.source()->width(), 128);
    EXPECT_EQ(atlas.source()->bitmap().pixel(5, 5), (Rgba8{10, 20, 30, 255}));
    EXPECT_THROW(TextureAtlas::load(dir / "missing.xml"), std::runtime_error);
    std::filesystem::remove_all(dir);
}

// A folder of atlas files for a test, removed with it.
class AtlasFolder {
  public:
    explicit AtlasFolder(const std::string& name) : dir_(std::filesystem::temp_directory_path() / name) {
        // Clears what an interrupted run may have left. A stray numbered page would matter: a
        // leftover sheet_3.xml would fill the gap that the page test relies on.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    // Runs on every way out of a test, including the early return of a failed ASSERT.
    ~AtlasFolder() { std::filesystem::remove_all(dir_); }
    // One page: a solid image and a descriptor naming the given 4 × 4 sub-textures at x = 0, 4, ...
    void page(const std::string& stem, const std::string& image, Rgba8 colour,
              std::vector<std::string> names) {
        // The image is 16 wide, room for four sub-textures; a fifth would start at x = 16, outside
        // it.
        Bitmap(16, 8, colour).savePng(dir_ / image);
        std::ofstream xml(dir_ / (stem + ".xml"));
        xml << "<TextureAtlas imagePath=\"" << image << "\">";
        for (std::size_t i = 0; i < names.size(); ++i)
            xml << "<SubTexture name=\"" << names[i] << "\" x=\"" << 4 * i
                << "\" y=\"0\" width=\"4\" height=\"4\"/>";
        xml << "</TextureAtlas>";
    }
    // Lets a test write dir / "sheet.xml" as it would with a path.
    std::filesystem::path operator/(const std::string& file) const { return dir_ / file; }

  private:
    std::filesystem::path dir_;
};

// Pages sheet.xml, sheet_2.xml, ... are one atlas: each name finds its own page's image, and a
// gap in the numbering ends the atlas.
TEST(TextureAtlas, LoadsEveryPageAndFindsEachTextureOnItsOwnPage) {
    AtlasFolder dir("nimbrel-atlas-pages");
    dir.page("sheet", "sheet.png", {255, 0, 0, 255}, {"a", "b"});
    dir.page("sheet_2", "sheet_2.png", {0, 255, 0, 255}, {"c"});
    // There is no sheet_3, so this page must stay out although its files are valid.
    dir.page("sheet_4", "sheet_4.png", {0, 0, 255, 255}, {"d"});
    const TextureAtlas atlas = TextureAtlas::load(dir / "sheet.xml");
    ASSERT_EQ(atlas.pages().size(), 2u);
    // For an atlas of several pages, source() is the first one.
    EXPECT_EQ(atlas.source(), atlas.pages()[0]);
    EXPECT_EQ(atlas.names(), (std::vector<std::string>{"a", "b", "c"}));
    const struct {
        const char* name;
        std::size_t page;
        Rgba8 colour;
    } cases[] = {{"a", 0, {255, 0, 0, 255}}, {"b", 0, {255, 0, 0, 255}}, {"c", 1, {0, 255, 0, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = atlas.texture(c.name);
        ASSERT_TRUE(t);
        // Compares the pointers, not the contents: the texture must share the page's own source.
        EXPECT_EQ(t->sharedSource(), atlas.pages()[c.page]);
        // Reads the texel at the region's left edge. "a" and "c" both start at x = 0, so only the
        // page's colour tells them apart.
        EXPECT_EQ(t->source()->bitmap().pixel(int(t->region().x), 0), c.colour);
    }
    const auto all = atlas.textures();
    ASSERT_EQ(all.size(), 3u);
    // The list is in name order, so index 2 is "c", the one texture of the second page.
    EXPECT_EQ(all[2].sharedSource(), atlas.pages()[1]);
    EXPECT_FALSE(atlas.texture("d"));
}

// Read on demand, an atlas knows its pages' sizes and regions but holds no pixels until asked;
// evicted, a page is pending again and reads the same pixels once more.
TEST(TextureAtlas, OnDemandPagesHoldNoPixelsUntilReadAndCanBeEvicted) {
    AtlasFolder dir("nimbrel-atlas-on-demand");
    dir.page("sheet", "sheet.png", {1, 2, 3, 255}, {"a"});
    dir.page("sheet_2", "sheet_2.png", {4, 5, 6, 255}, {"b"});
    const TextureAtlas atlas = TextureAtlas::loadOnDemand(dir / "sheet.xml");
    ASSERT_EQ(atlas.pages().size(), 2u);
    // The atlas owns the page, so this reference holds as long as the atlas does. Loading,
    // evicting and adopting all work through a const source.
    const TextureSource& second = *atlas.pages()[1];
    EXPECT_TRUE(second.onDemand());
    EXPECT_TRUE(second.pixelsPending());
    EXPECT_TRUE(second.bitmap().empty());
    EXPECT_EQ(second.width(), 16);
    EXPECT_EQ(second.height(), 8);
    EXPECT_EQ(atlas.texture("b")->region(), (Rect{0, 0, 4, 4}));

    second.loadPixels();
    EXPECT_FALSE(second.pixelsPending());
    // The last pixel of the 16 × 8 image, so the read reached its far corner.
    EXPECT_EQ(second.bitmap().pixel(15, 7), (Rgba8{4, 5, 6, 255}));
    second.evict();
    EXPECT_TRUE(second.pixelsPending());
    EXPECT_TRUE(second.bitmap().empty());
    // The same in two steps: readPixels returns a bitmap, and the source takes it only when
    // adoptPixels is called.
    second.adoptPixels(second.readPixels());
    EXPECT_EQ(second.bitmap().pixel(0, 0), (Rgba8{4, 5, 6, 255}));
    EXPECT_TRUE(atlas.pages()[0]->pixelsPending()) << "the other page is still unread";

    // Pixels of another size are not this image's.
    atlas.pages()[0]->adoptPixels(Bitmap(3, 3));
    // The page is 16 × 8, so a 3 × 3 bitmap is dropped without an exception and the page still
    // waits for its pixels.
    EXPECT_TRUE(atlas.pages()[0]->pixelsPending());

    // A page whose image is missing fails when the atlas is made, naming the file.
    std::filesystem::remove(dir / "sheet_2.png");
    try {
        TextureAtlas::loadOnDemand(dir / "sheet.xml");
        ADD_FAILURE() << "an atlas with a missing page image was made";
    } catch (const std::runtime_error& e) {
        // The message must name the missing image, not the sheet.xml that was asked for.
        EXPECT_NE(std::string(e.what()).find("sheet_2.png"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace engine

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestTextures.h"
#include "engine/gfx/TextureAtlas.h"

namespace engine {
namespace {

constexpr const char* kDescriptor = R"(<?xml version="1.0" encoding="utf-8"?>
<TextureAtlas imagePath="sheet.png">
  <SubTexture name="WALK/raven_walk_0010" x="40" y="0" width="10" height="10"/>
  <SubTexture name="WALK/raven_walk_0002" x="20" y="0" width="10" height="10"/>
  <SubTexture name="WALK/raven_walk_0001" x="0" y="0" width="10" height="10"/>
  <SubTexture name="WALKING" x="0" y="20" width="5" height="5"/>
  <SubTexture name="legs" x="60" y="0" width="8" height="6" frameX="-2" frameY="-3" frameWidth="12" frameHeight="10"/>
</TextureAtlas>)";

TEST(TextureAtlas, LooksUpByNameAndByPrefixInNameOrder) {
    TextureAtlas atlas(testing::solidSource(128, 64, {}), kDescriptor);
    EXPECT_EQ(atlas.size(), 5u);
    EXPECT_EQ(
        atlas.names("WALK/raven_walk_"),
        (std::vector<std::string>{"WALK/raven_walk_0001", "WALK/raven_walk_0002", "WALK/raven_walk_0010"}));
    const auto frames = atlas.textures("WALK/raven_walk_");
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].region().x, 0);
    EXPECT_EQ(frames[1].region().x, 20);
    EXPECT_EQ(frames[2].region().x, 40);
    // A prefix is a prefix: "WALK" also takes "WALKING".
    EXPECT_EQ(atlas.textures("WALK").size(), 4u);
    EXPECT_TRUE(atlas.textures("nope").empty());
    EXPECT_FALSE(atlas.texture("WALK/raven_walk_").has_value());
}

TEST(TextureAtlas, FrameRectangleGivesLogicalSizeAndPlacement) {
    TextureAtlas atlas(testing::solidSource(128, 64, {}), kDescriptor);
    const auto legs = atlas.texture("legs");
    ASSERT_TRUE(legs);
    EXPECT_EQ(legs->width(), 12);
    EXPECT_EQ(legs->height(), 10);
    EXPECT_EQ(legs->drawnRect(), (Rect{2, 3, 8, 6}));
    const auto plain = atlas.texture("WALKING");
    EXPECT_EQ(plain->drawnRect(), (Rect{0, 0, 5, 5}));
}

TEST(TextureAtlas, RejectsBadDescriptorsWithAReason) {
    const auto src = testing::solidSource(32, 32, {});
    const std::pair<const char*, const char*> cases[] = {
        {"<TextureAtlas><SubTexture name='a' x='0' y='0' width='40' height='4'/></TextureAtlas>", "outside"},
        {"<TextureAtlas><SubTexture x='0' y='0' width='4' height='4'/></TextureAtlas>", "without a name"},
        {"<Atlas/>", "no TextureAtlas"},
        {"<TextureAtlas", "texture atlas"},
    };
    for (const auto& [xml, reason] : cases) {
        try {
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
    Bitmap(128, 64, {10, 20, 30, 255}).savePng(dir / "sheet.png");
    std::ofstream(dir / "sheet.xml") << kDescriptor;
    const TextureAtlas atlas = TextureAtlas::load(dir / "sheet.xml");
    EXPECT_EQ(atlas.source()->width(), 128);
    EXPECT_EQ(atlas.source()->bitmap().pixel(5, 5), (Rgba8{10, 20, 30, 255}));
    EXPECT_THROW(TextureAtlas::load(dir / "missing.xml"), std::runtime_error);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine

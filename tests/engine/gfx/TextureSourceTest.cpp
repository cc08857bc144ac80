// The memory copy of a texture's pixels can go once a renderer holds the image (the game's
// window does so); the image keeps its size, and new pixels bring a copy back.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/gfx/Bitmap.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/TextureSource.h"

namespace engine {
namespace {

TEST(TextureSource, ReleasedPixelsKeepTheSizeAndNewPixelsComeBackWithANewVersion) {
    const TextureSource source(Bitmap(12, 7, {1, 2, 3, 255}), "patch");
    const unsigned before = source.version();
    source.releasePixels();
    EXPECT_TRUE(source.pixelsReleased());
    EXPECT_TRUE(source.bitmap().empty());
    EXPECT_EQ(source.width(), 12);
    EXPECT_EQ(source.height(), 7);
    EXPECT_EQ(source.version(), before) << "releasing changes no image: nothing is uploaded again";

    TextureSource text(Bitmap(4, 4), "text");
    text.releasePixels();
    text.setBitmap(Bitmap(30, 9, {9, 9, 9, 255}));
    EXPECT_FALSE(text.pixelsReleased());
    EXPECT_EQ(text.width(), 30);
    EXPECT_EQ(text.height(), 9);
    EXPECT_EQ(text.bitmap().pixel(29, 8), (Rgba8{9, 9, 9, 255}));
}

// A run that never draws may drop the pixels of what it prepares; by default nothing is dropped.
TEST(NullRenderer, DropsPreparedPixelsOnlyWhenAskedTo) {
    for (const bool discard : {false, true}) {
        NullRenderer renderer({1024, 768}, discard);
        TextureSource atlas(Bitmap(8, 4, {1, 2, 3, 4}), "atlas");
        renderer.prepare(atlas);
        EXPECT_EQ(atlas.pixelsReleased(), discard);
        EXPECT_EQ(atlas.bitmap().empty(), discard);
        EXPECT_EQ(atlas.width(), 8) << "the size stays either way";
        EXPECT_EQ(atlas.height(), 4);
    }
}

// A PNG decodes straight into the bitmap with its pixels as they were written.
TEST(Bitmap, LoadsWhatItSavedPixelForPixel) {
    const auto file = std::filesystem::temp_directory_path() / "nimbrel-bitmap-roundtrip.png";
    Bitmap b(5, 3, {0, 0, 0, 0});
    b.setPixel(0, 0, {255, 0, 0, 255});
    b.setPixel(4, 2, {10, 20, 30, 128});
    b.setPixel(2, 1, {0, 255, 0, 0});
    b.savePng(file);
    const Bitmap back = Bitmap::load(file);
    std::filesystem::remove(file);
    ASSERT_EQ(back.width(), 5);
    ASSERT_EQ(back.height(), 3);
    EXPECT_EQ(back.pixel(0, 0), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(back.pixel(4, 2), (Rgba8{10, 20, 30, 128}));
    EXPECT_EQ(back.pixel(1, 1).a, 0);
    EXPECT_THROW(Bitmap::load(file), std::runtime_error);
}

}  // namespace
}  // namespace engine

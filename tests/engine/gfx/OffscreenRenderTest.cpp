#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>

#include "TestTextures.h"
#include "engine/display/Image.h"
#include "engine/display/Quad.h"
#include "engine/display/Stage.h"
#include "engine/display/TextField.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/SdlRenderer.h"
#include "engine/gfx/TextureAtlas.h"

namespace engine {
namespace {

bool near(Rgba8 a, Rgba8 b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// A small scene: sky, a red square, a half-transparent blue bar over it, an atlas frame turned a
// quarter, and a line of text. Drawn at half the stage's size, so every probe also checks the
// stretch from stage points to pixels.
struct Scene {
    std::shared_ptr<Stage> stage = std::make_shared<Stage>();
    Scene() {
        stage->setColor(0x87CEEB);
        auto red = std::make_shared<Quad>(200, 200, 0xFF0000);
        red->setPosition(100, 100);
        stage->addChild(red);
        auto bar = std::make_shared<Quad>(400, 100, 0x0000FF);
        bar->setPosition(200, 150);
        bar->setAlpha(0.5);
        stage->addChild(bar);

        // Atlas: left half green, right half yellow; the sub-texture is the yellow half.
        Bitmap sheet(64, 32, {0, 255, 0, 255});
        for (int y = 0; y < 32; ++y)
            for (int x = 32; x < 64; ++x)
                sheet.setPixel(x, y, {255, 255, 0, 255});
        TextureAtlas atlas(
            std::make_shared<TextureSource>(std::move(sheet)),
            R"(<TextureAtlas><SubTexture name="y" x="32" y="0" width="32" height="32"/></TextureAtlas>)");
        auto img = std::make_shared<Image>(*atlas.texture("y"));
        img->setScale(4);  // 128 × 128 points
        img->setPivotX(16);
        img->setPivotY(16);
        img->setPosition(800, 200);
        img->setRotation(std::numbers::pi / 4);
        stage->addChild(img);

        auto text = std::make_shared<TextField>(400, 100, "Nimbrel", "NoSuchFamily", 60, 0x000000, true);
        text->setPosition(500, 550);
        stage->addChild(text);
    }
};

TEST(OffscreenRenderer, DrawsTheSceneStretchedToItsSurface) {
    Scene scene;
    OffscreenRenderer renderer(512, 384);
    scene.stage->draw(renderer);
    const Bitmap px = renderer.snapshot();

    EXPECT_TRUE(near(px.pixel(10, 370), {0x87, 0xCE, 0xEB, 255}));       // sky
    EXPECT_TRUE(near(px.pixel(60, 60), {255, 0, 0, 255}));               // red square at (100..300) points
    EXPECT_TRUE(near(px.pixel(125, 100), {128, 0, 127, 255}, 12));       // blue at 50 % over red
    EXPECT_TRUE(near(px.pixel(250, 100), {0x43, 0x67, 0xF5, 255}, 12));  // blue at 50 % over sky
    // The rotated image: its centre is yellow and the bounding box corner is still sky.
    EXPECT_TRUE(near(px.pixel(400, 100), {255, 255, 0, 255}));
    EXPECT_TRUE(near(px.pixel(400 - 30, 100 - 30), {0x87, 0xCE, 0xEB, 255}));
    // The text box holds some dark pixels (the glyphs) and the sky elsewhere.
    int dark = 0;
    for (int y = 275; y < 325; ++y)
        for (int x = 250; x < 450; ++x)
            if (px.pixel(x, y).r < 60) ++dark;
    EXPECT_GT(dark, 200);
    EXPECT_GT(renderer.lastFrameStats().drawCalls, 0);

    const auto out = std::filesystem::temp_directory_path() / "nimbrel-offscreen-test.png";
    renderer.savePng(out.string());
    const Bitmap back = Bitmap::load(out);
    EXPECT_EQ(back.width(), 512);
    EXPECT_EQ(back.pixel(60, 60), px.pixel(60, 60));
    std::filesystem::remove(out);
}

TEST(OffscreenRenderer, BatchesConsecutiveDrawsOfOneSource) {
    auto stage = std::make_shared<Stage>();
    const auto src = testing::solidSource(8, 8, {255, 255, 255, 255});
    for (int i = 0; i < 100; ++i) {
        auto img = std::make_shared<Image>(Texture::whole(src));
        img->setPosition(i * 10, 10);
        stage->addChild(img);
    }
    stage->addChild(std::make_shared<Quad>(10, 10));  // untextured: a second batch
    OffscreenRenderer renderer(256, 192);
    stage->draw(renderer);
    EXPECT_EQ(renderer.lastFrameStats().drawCalls, 2);
    EXPECT_EQ(renderer.lastFrameStats().triangles, 202);
}

TEST(TextField, LaysOutWrappedAlignedText) {
    TextField tf(200, 300, "one two three four five six seven", "NoSuchFamily", 20);
    tf.setHAlign(HAlign::Left);
    tf.setVAlign(VAlign::Top);
    const Rect wrapped = tf.textBounds();
    ASSERT_FALSE(wrapped.empty()) << "no fallback font";
    EXPECT_EQ(wrapped.x, 0);
    EXPECT_EQ(wrapped.y, 0);
    EXPECT_LE(wrapped.width, 200);
    tf.setWordWrap(false);
    EXPECT_LT(tf.textBounds().height, wrapped.height);  // one line instead of several
    tf.setWordWrap(true);
    tf.setHAlign(HAlign::Right);
    tf.setVAlign(VAlign::Bottom);
    const Rect br = tf.textBounds();
    EXPECT_NEAR(br.right(), 200, 1);
    EXPECT_NEAR(br.bottom(), 300, 1);
    EXPECT_EQ(tf.bounds(&tf), (Rect{0, 0, 200, 300}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The software rasteriser cannot take very large triangles in one piece; a full-screen image
// (the loading screen's background) must still draw, with its texture mapped exactly.
TEST(OffscreenRenderer, DrawsAFullScreenImage) {
    auto stage = std::make_shared<Stage>();
    Bitmap gradient(1024, 768);
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            gradient.setPixel(x, y,
                              {static_cast<std::uint8_t>(x / 4), static_cast<std::uint8_t>(y / 3), 90, 255});
    stage->addChild(
        std::make_shared<Image>(Texture::whole(std::make_shared<TextureSource>(std::move(gradient)))));
    OffscreenRenderer renderer(1024, 768);
    stage->draw(renderer);
    const Bitmap px = renderer.snapshot();
    for (const auto& [x, y] : {std::pair{5, 5}, {512, 384}, {1018, 760}, {300, 700}})
        EXPECT_TRUE(near(px.pixel(x, y),
                         {static_cast<std::uint8_t>(x / 4), static_cast<std::uint8_t>(y / 3), 90, 255}, 3))
            << x << "," << y;
}

// An image read on demand that nobody read ahead is read by its first draw: late, but shown.
TEST(OffscreenRenderer, ReadsAnImageOnDemandAtItsFirstDraw) {
    auto stage = std::make_shared<Stage>();
    int reads = 0;
    auto page = std::make_shared<TextureSource>(
        64, 64,
        [&reads] {
            ++reads;
            return Bitmap(64, 64, {200, 40, 20, 255});
        },
        "page");
    stage->addChild(std::make_shared<Image>(Texture::whole(page)));
    OffscreenRenderer renderer(1024, 768);
    stage->draw(renderer);
    stage->draw(renderer);
    EXPECT_TRUE(near(renderer.snapshot().pixel(32, 32), {200, 40, 20, 255}, 3));
    EXPECT_EQ(reads, 1) << "read once, then drawn from its upload";
}

}  // namespace
}  // namespace engine

// Pages read on demand are read ahead while something uses them, uploaded a step per frame,
// and given up once nothing has used them for a while.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/gfx/PageStreamer.h"
#include "engine/gfx/Texture.h"

namespace engine {
namespace {

// Records every renderer step a frame takes, and uploads rows as a window renderer would.
class StepRenderer final : public Renderer {
  public:
    struct Step {
        std::string page;
        int rows;
    };
    bool prepareRows(const TextureSource& texture, int rows) override {
        EXPECT_FALSE(texture.bitmap().empty()) << texture.name() << " uploaded without its pixels";
        steps.push_back({texture.name(), rows});
        int& done = uploaded[texture.name()];
        done = std::min(texture.height(), done + rows);
        if (done == texture.height() && releaseUploaded) texture.releasePixels();
        return done == texture.height();
    }
    PixelSize outputSize() const override { return {1024, 768}; }
    void beginFrame(std::uint32_t) override {}
    void drawTriangles(const TextureSource*, BlendMode, std::span<const Vertex>,
                       std::span<const int>) override {}
    void endFrame() override {}
    FrameStats lastFrameStats() const override { return {}; }

    std::vector<Step> steps;
    std::map<std::string, int> uploaded;
    bool releaseUploaded = false;  // as the game's window does
};

struct Pages {
    std::atomic<int> reads{0};
    std::shared_ptr<const TextureSource> make(const std::string& name, int height) {
        return std::make_shared<const TextureSource>(
            8, height,
            [this, height] {
                ++reads;
                return Bitmap(8, height, {1, 2, 3, 255});
            },
            name);
    }
};

// Steps frames until `done` holds (the worker's reading takes real time), with a generous
// deadline for a slow machine.
template <class F>
bool stepUntil(PageStreamer& streamer, F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        streamer.advanceTime(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(PageStreamer, ReadsAUsedPageAheadThenMakesItsTextureAloneThenUploadsItInBands) {
    Pages pages;
    StepRenderer renderer;
    PageStreamer streamer(renderer, {.rowsPerFrame = 10, .keepFrames = 5});
    auto farm = pages.make("farm", 25);
    streamer.watch(farm);
    for (int i = 0; i < 20; ++i)
        streamer.advanceTime(1.0 / 60);
    EXPECT_EQ(pages.reads, 0) << "nothing uses the page: it stays unread";
    EXPECT_EQ(streamer.resident(), 0u);

    const Texture shown(farm, {0, 0, 8, 8});  // a picture of the page comes to the display list
    ASSERT_TRUE(stepUntil(streamer, [&] { return !renderer.steps.empty(); }));
    EXPECT_EQ(pages.reads, 1);
    for (int i = 0; i < 10; ++i)
        streamer.advanceTime(1.0 / 60);
    ASSERT_EQ(renderer.steps.size(), 4u) << "a frame to make the texture, three bands of 10 rows";
    EXPECT_EQ(renderer.steps[0].rows, 0);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(renderer.steps[i].rows, 10);
    EXPECT_EQ(renderer.uploaded["farm"], 25);
    EXPECT_EQ(streamer.resident(), 1u);
}

TEST(PageStreamer, TwoPagesComingAtOnceTakeOneRendererStepPerFrame) {
    Pages pages;
    StepRenderer renderer;
    PageStreamer streamer(renderer, {.rowsPerFrame = 10, .keepFrames = 5});
    auto city = pages.make("city", 20), forest = pages.make("forest", 20);
    streamer.watch(city);
    streamer.watch(forest);
    const Texture a(city, {0, 0, 8, 8}), b(forest, {0, 0, 8, 8});
    std::vector<std::size_t> stepsPerFrame;
    ASSERT_TRUE(stepUntil(streamer, [&] {
        const std::size_t before = renderer.steps.size();
        streamer.advanceTime(1.0 / 60);
        stepsPerFrame.push_back(renderer.steps.size() - before);
        return renderer.uploaded["city"] == 20 && renderer.uploaded["forest"] == 20;
    }));
    for (const std::size_t n : stepsPerFrame)
        EXPECT_LE(n, 1u);
    EXPECT_EQ(renderer.steps.size(), 6u);
    EXPECT_EQ(pages.reads, 2);
}

// Two pages wanted at once are read one after the other: the second only once the first is
// up, so the pixels of two pages are never in memory together.
TEST(PageStreamer, ReadsTheNextPageOnlyOnceTheLastIsUp) {
    Pages pages;
    StepRenderer renderer;
    renderer.releaseUploaded = true;
    PageStreamer streamer(renderer, {.rowsPerFrame = 10, .keepFrames = 5});
    auto city = pages.make("city", 30), forest = pages.make("forest", 30);
    streamer.watch(city);
    streamer.watch(forest);
    const Texture a(city, {0, 0, 8, 8}), b(forest, {0, 0, 8, 8});
    int together = 0;
    ASSERT_TRUE(stepUntil(streamer, [&] {
        together += !city->bitmap().empty() && !forest->bitmap().empty() ? 1 : 0;
        return renderer.uploaded["city"] == 30 && renderer.uploaded["forest"] == 30;
    }));
    EXPECT_EQ(together, 0);
    EXPECT_EQ(pages.reads, 2);
    EXPECT_EQ(streamer.resident(), 2u);
}

// Held (another upload has the frames), it reads ahead but takes no renderer step.
TEST(PageStreamer, HeldItReadsButLeavesTheRendererAlone) {
    Pages pages;
    StepRenderer renderer;
    PageStreamer streamer(renderer, {.rowsPerFrame = 100, .keepFrames = 5});
    auto farm = pages.make("farm", 20);
    streamer.watch(farm);
    const Texture shown(farm, {0, 0, 8, 8});
    streamer.hold(true);
    ASSERT_TRUE(stepUntil(streamer, [&] { return !farm->pixelsPending(); }));
    for (int i = 0; i < 20; ++i)
        streamer.advanceTime(1.0 / 60);
    EXPECT_TRUE(renderer.steps.empty());
    streamer.hold(false);
    streamer.advanceTime(1.0 / 60);
    streamer.advanceTime(1.0 / 60);
    EXPECT_EQ(renderer.uploaded["farm"], 20);
}

TEST(PageStreamer, GivesUpAPageNothingHasUsedForAWhileAndReadsItAgainWhenItComesBack) {
    Pages pages;
    StepRenderer renderer;
    PageStreamer streamer(renderer, {.rowsPerFrame = 100, .keepFrames = 5});
    auto mountains = pages.make("mountains", 20);
    streamer.watch(mountains);
    {
        const Texture shown(mountains, {0, 0, 8, 8});
        ASSERT_TRUE(stepUntil(streamer, [&] { return renderer.uploaded["mountains"] == 20; }));
        EXPECT_FALSE(mountains->pixelsPending());
    }
    // Gone from the display list: kept for a few frames (it might come straight back), then
    // its pixels and texture go.
    for (int i = 0; i < 3; ++i)
        streamer.advanceTime(1.0 / 60);
    EXPECT_EQ(streamer.resident(), 1u);
    for (int i = 0; i < 5; ++i)
        streamer.advanceTime(1.0 / 60);
    EXPECT_EQ(streamer.resident(), 0u);
    EXPECT_TRUE(mountains->pixelsPending());
    EXPECT_FALSE(mountains->gpu().handle);

    renderer.uploaded.clear();
    const Texture again(mountains, {0, 0, 8, 8});
    ASSERT_TRUE(stepUntil(streamer, [&] { return renderer.uploaded["mountains"] == 20; }));
    EXPECT_EQ(pages.reads, 2);
}

// A kept page must show the moment it comes: it is read and uploaded ahead, used or not, and
// stays.
TEST(PageStreamer, AKeptPageIsReadAheadUnusedAndNeverGivenUp) {
    Pages pages;
    StepRenderer renderer;
    PageStreamer streamer(renderer, {.rowsPerFrame = 100, .keepFrames = 5});
    auto patches = pages.make("patches", 20);
    streamer.watch(patches, true);
    ASSERT_TRUE(stepUntil(streamer, [&] { return renderer.uploaded["patches"] == 20; }));
    for (int i = 0; i < 50; ++i)
        streamer.advanceTime(1.0 / 60);
    EXPECT_EQ(streamer.resident(), 1u);
    EXPECT_FALSE(patches->pixelsPending());
    EXPECT_EQ(pages.reads, 1);
}

// Images that are not read on demand are none of the streamer's business.
TEST(PageStreamer, IgnoresImagesThatAreNotReadOnDemand) {
    StepRenderer renderer;
    PageStreamer streamer(renderer);
    auto plain = std::make_shared<const TextureSource>(Bitmap(4, 4), "plain");
    streamer.watch(plain);
    const Texture shown(plain, {0, 0, 4, 4});
    for (int i = 0; i < 100; ++i)
        streamer.advanceTime(1.0 / 60);
    EXPECT_TRUE(renderer.steps.empty());
    EXPECT_FALSE(plain->bitmap().empty());
}

}  // namespace
}  // namespace engine

// Off-screen renders of cats in play, written to renders/ in the test's working folder (the
// build tree) for a look by eye: a cat stalking, one pouncing and one attacking, facing the raven
// on the ground to their left, and the same three turned to the right.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "cat/CatFixture.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/SdlRenderer.h"

namespace nimbrel::testing {
namespace {

class CatRenders : public CatFixture {
  protected:
    std::filesystem::path out = std::filesystem::current_path() / "renders";
    void SetUp() override {
        CatFixture::SetUp();
        engine::FontRegistry::instance().registerDirectory(Assets::directory() / "fonts");
        std::filesystem::create_directories(out);
    }
    engine::Bitmap render(const std::string& name) {
        app->stepFrame();  // graphics follow their bodies
        engine::OffscreenRenderer renderer(1024, 768);
        app->stage().draw(renderer);
        if (!name.empty()) renderer.savePng((out / name).string());
        return renderer.snapshot();
    }
    // Pixels that differ clearly between two renders inside a stage rectangle.
    static int differing(const engine::Bitmap& a, const engine::Bitmap& b, const engine::Rect& r) {
        int n = 0;
        const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
        const int x1 = std::min(1024, int(r.x + r.width)), y1 = std::min(768, int(r.y + r.height));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30) ++n;
            }
        return n;
    }
};

TEST_F(CatRenders, StalkingPouncingAndAttackingCatsShowTheirArtFacingEitherWay) {
    placeRaven(180, 640);
    std::vector<PlacedCat> cats = {placeCat(420), placeCat(640), placeCat(860)};
    cats[1].cat->setMode("pounce");
    app->animationClock().advanceTime(0.25);  // mid-leap
    cats[2].cat->setMode("attack");
    for (auto& c : cats)
        c.cat->setVisible(false);
    const auto empty = render("");

    for (const std::int32_t direction : {-1, 1}) {
        SCOPED_TRACE(direction);
        for (auto& c : cats) {
            c.cat->setVisible(true);
            c.cat->setMovementDirection(direction);
        }
        const auto shot = render(direction == -1 ? "cats-facing-left.png" : "cats-facing-right.png");
        for (auto& c : cats) {
            // Each cat's art covers a good part of its box and stays near the ground.
            const engine::Rect box = c.cat->bounds(nullptr);
            EXPECT_GT(differing(empty, shot, box), int(box.width * box.height / 10)) << c.cat->mode();
            EXPECT_GT(box.y + box.height, 640) << c.cat->mode();
            EXPECT_LT(box.y, 640) << c.cat->mode();
        }
    }
}

}  // namespace
}  // namespace nimbrel::testing

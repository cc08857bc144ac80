// Off-screen renders of cats in play, written to renders/ in the test's working folder (the
// build tree) for a look by eye: a cat stalking, one pouncing and one attacking, facing the raven
// on the ground to their left, and the same three turned to the right.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "cat/CatFixture.h"
#include "support/StageRenders.h"

namespace nimbrel::testing {
namespace {

class CatRenders : public CatFixture {
  protected:
    StageRenders renders;
    engine::Bitmap render(const std::string& name) {
        app->stepFrame();  // graphics follow their bodies
        return renders.render(app->stage(), name);
    }
    static int differing(const engine::Bitmap& a, const engine::Bitmap& b, const engine::Rect& r) {
        return StageRenders::differingPixels(a, b, r);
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

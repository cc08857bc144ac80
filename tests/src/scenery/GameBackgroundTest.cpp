// The parallax landscape: bands moving by their share of the ground speed, wrapping every 2048
// points, weighted scenery changes with their patches, and the background's own frame clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/app/Random.h"
#include "scenery/SceneryFixture.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/layers/CloudLayer.h"
#include "src/objects/Patch.h"

namespace nimbrel::testing {
namespace {

using Scenery = SceneryFixture;

// Fixes the starting state that the later tests count from: three bands showing kind 3 twice, side
// by side, with the second item one band width of 2048 to the right. The shares asserted here are
// the factors behind the distances worked out below.
TEST_F(Scenery, StartsAsTheCityOverPondWeedsWithTheShippedLayerSpeeds) {
    EXPECT_EQ(bg->currentScenery(), 3);
    for (auto* band : {&bg->bgLayer1(), &bg->bgLayer2(), &bg->bgLayer3()}) {
        EXPECT_EQ(band->firstKind(), 3);
        EXPECT_EQ(band->secondKind(), 3);
        EXPECT_EQ(band->first().x(), 0);
        EXPECT_EQ(band->second().x(), 2048);
    }
    EXPECT_DOUBLE_EQ(bg->bgLayer4().parallax(), 0.1);
    EXPECT_DOUBLE_EQ(bg->bgLayer3().parallax(), 0.7);
    EXPECT_DOUBLE_EQ(bg->bgLayer2().parallax(), 0.7);
    EXPECT_DOUBLE_EQ(bg->bgLayer1().parallax(), 1);
    EXPECT_EQ(bg->bgLayer2().y(), 768);
    EXPECT_EQ(bg->bgLayer1().y(), 768);
    // The foreground band is drawn by the screen, not inside the background.
    EXPECT_FALSE(bg->contains(bg->frontGround().get()));
    // The foreground is the same object as bgLayer1, so the background still moves it although
    // another parent draws it.
    EXPECT_EQ(bg->frontGround().get(), &bg->bgLayer1());
    EXPECT_EQ(bg->sun().x(), 680);
    EXPECT_EQ(bg->sun().y(), -70);
    // The sky catches touches anywhere on the stage.
    EXPECT_NE(app->stage().hitTest({1000, 10}), &app->stage());
    EXPECT_NE(app->stage().hitTest({5, 700}), &app->stage());
}

// Each band rounds its own step up on every frame, so even a slow band moves at least one point
// while the speed is above zero. The distance covered thus depends on the number of frames as well
// as on the time.
TEST_F(Scenery, EachBandMovesByItsShareOfTheGroundSpeedRoundedUp) {
    bg->setSpeed(10);
    // Calling frame directly hands over the elapsed time, so neither activation nor the display
    // clock plays a part.
    bg->frame(UNIT_FRAME_MS / 2);       // f = 0.5
    EXPECT_EQ(bg->bgLayer4().x(), -1);  // ceil(10 × 0.1 × 0.5)
    EXPECT_EQ(bg->bgLayer3().x(), -4);  // ceil(3.5)
    EXPECT_EQ(bg->bgLayer2().x(), -4);
    EXPECT_EQ(bg->bgLayer1().x(), -5);
    EXPECT_DOUBLE_EQ(bg->cloudLayer().speed(), 1);  // 10 × 0.2 × 0.5, not rounded
}

TEST_F(Scenery, AdvancesOnDisplayFramesOnlyWhileActiveAndRestartsItsClockAfterStopping) {
    bg->setSpeed(10);
    app->runFrames(5);
    EXPECT_EQ(bg->bgLayer1().x(), 0) << "moved before activation";

    bg->activate();
    // This frame only gives the clock its starting time.
    app->stepFrame();
    EXPECT_EQ(bg->bgLayer1().x(), 0) << "the first frame after activation has no elapsed time";
    app->runFrames(10);
    const double moved = -bg->bgLayer1().x();
    // A display frame is about 0.5003 of a unit, so the step is 5.003, rounded up to 6. Ten frames
    // make 60, not 50.
    EXPECT_EQ(moved, 10 * 6);  // ceil(10 × 1 × 16.67 / 33.32) a frame

    bg->deactivate();
    // About half a second. Had the clock kept its old time, the first frame after restarting would
    // jump by some 150 points.
    app->runFrames(30);  // time passes while stopped
    EXPECT_EQ(-bg->bgLayer1().x(), moved);
    bg->activate();
    app->stepFrame();
    EXPECT_EQ(-bg->bgLayer1().x(), moved) << "the stopped time was simulated";

    // Speed 0: nothing scrolls and the clouds stand still from the next frame.
    bg->setSpeed(0);
    const double x3 = bg->bgLayer3().x(), x4 = bg->bgLayer4().x();
    // Long enough for any leftover movement or rounding to show. With no movement there is no wrap
    // either, so the scenery stays as it was.
    app->runFrames(400);
    EXPECT_EQ(bg->bgLayer3().x(), x3);
    EXPECT_EQ(bg->bgLayer4().x(), x4);
    EXPECT_EQ(bg->cloudLayer().speed(), 0);
    EXPECT_EQ(bg->currentScenery(), 3);
}

// One setting of the change rate and the kind weights, with the outcome expected after a single
// wrap. The weights are indexed by kind, so a lone 100 in third place makes kind 2 certain.
struct ChangeCase {
    std::int32_t rate;
    std::vector<std::string> weights;
    int scenery;  // after the wrap
    std::size_t patches;
};

TEST_F(Scenery, TheChangeRateDecidesAChangeAndOnlyARealChangeMakesAPatch) {
    const std::vector<ChangeCase> cases = {
        {0, {"0", "0", "100", "0", "0"}, 3, 0},    // never changes, though the forest is certain
        {100, {"0", "0", "100", "0", "0"}, 2, 1},  // always draws: the forest, a real change
        {100, {"0", "0", "0", "100", "0"}, 3, 0},  // draws the city again: no patch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate) + ", scenery " + std::to_string(c.scenery));
        // The settings are written before the background is built, so it sees them whether it
        // reads them on construction or at the wrap.
        data().layerChangeProb = c.rate;
        data().layer3Weights = c.weights;
        auto fresh = std::make_shared<GameBackground>(data(), app->random());
        bg->removeFromParent();
        // A new background for each case starts again at kind 3 with no patches, so no case
        // inherits the result of the one before.
        bg = fresh;
        // At this speed the near band moves 100 x 0.7 = 70 points in a unit frame, which is the 70
        // taken off the patch's position below.
        bg->setSpeed(100);
        wrapScenery(1);
        EXPECT_EQ(bg->currentScenery(), c.scenery);
        EXPECT_EQ(bg->bgLayer3().secondKind(), c.scenery);
        // Has to stop the test on a mismatch, because front() on an empty list is undefined.
        ASSERT_EQ(bg->patches().size(), c.patches);
        if (c.patches == 1) {
            const auto& patch = *bg->patches().front();
            // Made at the stage's right edge, then moved with the near band on the same frame.
            EXPECT_EQ(patch.x(), 1024 - 70);
            EXPECT_EQ(patch.y(), 50);
            // The same share as the near band and the scenery, so the patch keeps its place
            // against both while it crosses.
            EXPECT_EQ(patch.parallax(), 0.7);
        }
    }
}

TEST_F(Scenery, OverManyWrapsAPatchComesWithEveryRealChangeAndLeavesOnceOffStage) {
    data().layerChangeProb = 100;  // five equal weights: the same kind comes back a fifth of the time
    bg->setSpeed(100);
    // Remembers the patches already counted, so one still crossing from an earlier wrap is not
    // taken for new.
    std::set<const Patch*> seen;
    int changes = 0, kept = 0;
    for (int wrap = 0; wrap < 60; ++wrap) {
        const int before = bg->currentScenery();
        wrapScenery(1);
        // Compares kinds, not draws: drawing the kind already shown counts as kept and must make
        // no patch.
        const bool changed = bg->currentScenery() != before;
        changes += changed;
        kept += !changed;
        int made = 0;
        for (const auto& patch : bg->patches())
            made += seen.insert(patch.get()).second;
        EXPECT_EQ(made, changed ? 1 : 0) << "wrap " << wrap;
        // A patch crosses the stage within two wraps.
        EXPECT_LE(bg->patches().size(), 2u);
    }
    // Both outcomes have to occur in the 60 wraps, or one side of the patch rule would go
    // untested.
    EXPECT_GT(changes, 0);
    EXPECT_GT(kept, 0);
    // With changes switched off no new patch can come, so the two wraps below only let the
    // remaining ones leave.
    data().layerChangeProb = 0;
    wrapScenery(2);
    EXPECT_TRUE(bg->patches().empty());
}

TEST_F(Scenery, NearBandAndSceneryWrapTogetherAndTheForegroundOnItsOwn) {
    data().layerChangeProb = 100;
    // A generator of its own with a fixed seed: the run is repeatable, and drawing speeds does not
    // disturb the draws for the scenery.
    engine::SeededRandom speeds(3);
    int sceneryWraps = 0, foregroundWraps = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        // Uneven speeds and frame lengths make the bands reach the wrap with a different overshoot
        // each time, where a drift between them would show.
        bg->setSpeed(20 + speeds.next() * 60);
        // Read before the frame, because a wrap moves the second item into first place and draws a
        // new second one.
        const int near2 = bg->bgLayer2().secondKind(), scen2 = bg->bgLayer3().secondKind();
        const int front2 = bg->bgLayer1().secondKind();
        const double frontX = bg->bgLayer1().x();
        bg->frame(UNIT_FRAME_MS * (0.5 + speeds.next()));
        // Exact equality is right here: both bands have the share 0.7 and the same rounding, and a
        // wrap sets both to 0 together.
        ASSERT_EQ(bg->bgLayer2().x(), bg->bgLayer3().x()) << "frame " << frame;
        ASSERT_EQ(bg->bgLayer2().secondKind(), bg->bgLayer3().secondKind());
        ASSERT_EQ(bg->bgLayer3().secondKind(), bg->currentScenery());
        // Zero can serve as the sign of a wrap because the speed never falls to zero in this loop.
        // Every other frame moves the band at least one point away.
        if (bg->bgLayer3().x() == 0) {
            ++sceneryWraps;
            // What was coming in is now the first item of both bands, at x 0.
            EXPECT_EQ(bg->bgLayer3().firstKind(), scen2);
            EXPECT_EQ(bg->bgLayer2().firstKind(), near2);
            EXPECT_EQ(bg->bgLayer3().first().x(), 0);
            EXPECT_EQ(bg->bgLayer2().second().x(), 2048);
        }
        if (bg->bgLayer1().x() == 0 && frontX != 0) {
            ++foregroundWraps;
            EXPECT_EQ(bg->bgLayer1().firstKind(), front2);
            // The foreground's new kind is only held to the valid range, as it need not match the
            // current scenery.
            EXPECT_GE(bg->bgLayer1().secondKind(), 0);
            EXPECT_LE(bg->bgLayer1().secondKind(), 4);
        }
    }
    EXPECT_GT(sceneryWraps, 10);
    // With shares of 1 and 0.7, about ten foreground wraps fall to seven of the scenery.
    EXPECT_GT(foregroundWraps, sceneryWraps);  // the foreground is faster
}

TEST_F(Scenery, ScenicKindsThreeAndFourComeFromTheSecondSheetTheOthersFromTheFirst) {
    BgLayer layer(3, 1);
    for (int kind = 0; kind < 5; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Replaces the incoming item only, which is why second() is examined.
        layer.changeScenery(kind);
        // A cast to a reference throws if the item is not an Image, so a wrong type fails the test
        // at once.
        const auto& image = dynamic_cast<const engine::Image&>(layer.second());
        const auto* sheet = Assets::getLayer3Atlas(kind >= 3 ? 1 : 0);
        ASSERT_NE(sheet, nullptr);
        // Each picture is a page of its sheet.
        EXPECT_EQ(image.texture().source(),
                  sheet->texture(GameConstants::layer3[std::size_t(kind)])->source());
        // Pictures on one sheet can share a source, so the region's corner is needed to tell which
        // of them is shown.
        EXPECT_EQ(image.texture().region().x,
                  sheet->texture(GameConstants::layer3[std::size_t(kind)])->region().x);
        EXPECT_EQ(image.texture().region().y,
                  sheet->texture(GameConstants::layer3[std::size_t(kind)])->region().y);
        // The replaced item must leave the layer. Otherwise each of the five changes would add a
        // child.
        EXPECT_EQ(layer.numChildren(), 2);
    }
}

TEST_F(Scenery, PatchesTakeTheirPictureFromTheirSheet) {
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        Patch patch(type);
        const auto& image = dynamic_cast<const engine::Image&>(*patch.childAt(0));
        // Only type 0 is on sheet 1; the other three are on sheet 2.
        const auto* sheet = Assets::getLayer3Atlas(type == 0 ? 1 : 2);
        EXPECT_EQ(image.texture().source(),
                  sheet->texture(GameConstants::layer3Patch[std::size_t(type)])->source());
        EXPECT_EQ(image.texture().region().x,
                  sheet->texture(GameConstants::layer3Patch[std::size_t(type)])->region().x);
        EXPECT_GT(patch.patchWidth(), 0);
    }
}

TEST_F(Scenery, CloudsAppearWhenTheGapIsUsedUpAndLeaveOffStage) {
    auto& clouds = bg->cloudLayer();
    // Without speed the gap is not used up, so however many steps pass, no cloud comes.
    clouds.setSpeed(0);
    for (int i = 0; i < 100; ++i)
        clouds.step();
    EXPECT_TRUE(clouds.clouds().empty());
    EXPECT_EQ(clouds.gap(), 1024);

    clouds.setSpeed(256);
    for (int i = 0; i < 4; ++i)
        clouds.step();  // 1024 → 0
    EXPECT_TRUE(clouds.clouds().empty());
    // The gap was exactly 0 after the fourth step and still brought no cloud; the fifth finds it
    // used up. The new cloud starts at 1024 and moves in the same step, hence 768.
    clouds.step();
    ASSERT_EQ(clouds.clouds().size(), 1u);
    // Kept in a local, because it is looked at again after the layer has dropped it.
    const auto cloud = clouds.clouds().front();
    EXPECT_EQ(cloud->x(), 1024 - 256);
    EXPECT_EQ(cloud->y(), 50);
    EXPECT_GT(clouds.gap(), 1024);
    EXPECT_LE(clouds.gap(), 1536);
    clouds.setSpeed(0);
    clouds.step();
    EXPECT_EQ(cloud->x(), 1024 - 256) << "a cloud moved at speed 0";
    clouds.setSpeed(100);
    // Runs until the right edge has passed x 0. A cloud 200 points wide would go from 768 down to
    // -132, then stop at -232, and that same step has to remove it.
    while (cloud->x() >= -cloud->width())
        clouds.step();
    // Looks for this one cloud instead of expecting an empty list, since another may have come in
    // the meantime.
    EXPECT_TRUE(std::find(clouds.clouds().begin(), clouds.clouds().end(), cloud) == clouds.clouds().end());
    EXPECT_EQ(cloud->parent(), nullptr);
}

}  // namespace
}  // namespace nimbrel::testing

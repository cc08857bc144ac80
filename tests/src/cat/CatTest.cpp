// The cat actor: its art, made when it first joins the display list, its four modes, its facing
// and its clips on and off the animation clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/Assets.h"
#include "src/Data.h"
#include "src/objects/Cat.h"
#include "support/ShellFixture.h"

namespace nimbrel {
namespace {

class CatActor : public testing::ShellFixture {
  protected:
    std::shared_ptr<engine::DisplayObjectContainer> holder =
        std::make_shared<engine::DisplayObjectContainer>();

    // The cats go before the clock they run on.
    void TearDown() override {
        holder.reset();
        ShellFixture::TearDown();
    }

    std::shared_ptr<Cat> addedCat(double distance = 0) {
        auto cat = std::make_shared<Cat>(data(), app->animationClock(), distance);
        holder->addChild(cat);
        return cat;
    }
    engine::AnimationClock& clock() { return app->animationClock(); }
    // Advances the animation clock by `seconds` in one go.
    void advance(double seconds) { clock().advanceTime(seconds); }
};

TEST_F(CatActor, ItsArtIsMadeOnceWhenItFirstJoinsTheDisplayList) {
    data().catMovement = 2.5;
    Cat cat(data(), clock(), 472.25);
    EXPECT_DOUBLE_EQ(cat.distance(), 472.25);
    EXPECT_DOUBLE_EQ(cat.walkSpeed(), 2.5);
    EXPECT_EQ(cat.mode(), "walk");
    EXPECT_EQ(cat.walkClip(), nullptr);
    EXPECT_TRUE(cat.hasPounced());  // nothing to wait for before the art exists

    auto added = addedCat();
    ASSERT_NE(added->walkClip(), nullptr);
    EXPECT_EQ(added->numChildren(), 3);
    struct Row {
        engine::MovieClip* clip;
        const char* prefix;
        bool loop, visible;
        double y;
    };
    const std::vector<Row> rows = {
        {added->walkClip(), "Stalk/CatStalk_v1_R_0001", true, true, 0},
        {added->pounceClip(), "Pounce/CatPounce_v1_R_0001", false, false, -30},
        {added->attackClip(), "Attack/cat_attack", true, false, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.prefix);
        EXPECT_EQ(r.clip->numFrames(), static_cast<int>(Assets::getRaven().textures(r.prefix).size()));
        EXPECT_GT(r.clip->numFrames(), 1);
        EXPECT_DOUBLE_EQ(r.clip->fps(), 12);
        EXPECT_EQ(r.clip->loop(), r.loop);
        EXPECT_EQ(r.clip->visible(), r.visible);
        EXPECT_DOUBLE_EQ(r.clip->y(), r.y);
        EXPECT_TRUE(clock().contains(r.clip));
        // Facing left: mirrored and moved right by its width.
        EXPECT_DOUBLE_EQ(r.clip->scaleX(), -1);
        EXPECT_DOUBLE_EQ(r.clip->x(), r.clip->texture().width());
    }
    EXPECT_EQ(added->movementDirection(), -1);
    EXPECT_TRUE(added->walkClip()->isPlaying());
    EXPECT_TRUE(added->attackClip()->isPlaying());
    // The pounce was played out of sight: it counts as finished.
    EXPECT_TRUE(added->hasPounced());

    // Joining another container makes no second set of clips.
    auto other = std::make_shared<engine::DisplayObjectContainer>();
    other->addChild(added);
    EXPECT_EQ(added->numChildren(), 3);
}

TEST_F(CatActor, EachModeShowsItsOwnClip) {
    auto cat = addedCat();
    auto* walk = cat->walkClip();
    advance(0.2);
    ASSERT_GT(walk->currentFrame(), 0);

    cat->setMode("stand");  // the walk clip stops on its first frame
    EXPECT_TRUE(walk->visible());
    EXPECT_FALSE(walk->isPlaying());
    EXPECT_EQ(walk->currentFrame(), 0);
    EXPECT_FALSE(cat->pounceClip()->visible());
    EXPECT_FALSE(cat->attackClip()->visible());

    cat->setMode("attack");
    EXPECT_TRUE(cat->attackClip()->visible());
    EXPECT_FALSE(walk->visible());
    EXPECT_FALSE(cat->pounceClip()->visible());

    cat->setMode("walk");
    EXPECT_TRUE(walk->visible());
    EXPECT_TRUE(walk->isPlaying());
    EXPECT_FALSE(cat->attackClip()->visible());

    cat->setMode("sleep");  // unknown: stored, the clips stay as they are
    EXPECT_EQ(cat->mode(), "sleep");
    EXPECT_TRUE(walk->visible());
}

TEST_F(CatActor, APounceRestartsOnlyOnceThePreviousOneHasFinished) {
    auto cat = addedCat();
    auto* pounce = cat->pounceClip();
    cat->setMode("pounce");
    EXPECT_TRUE(pounce->visible());
    EXPECT_FALSE(cat->walkClip()->visible());
    EXPECT_EQ(pounce->currentFrame(), 0);
    EXPECT_FALSE(cat->hasPounced());

    advance(2.5 / 12);  // into its third frame
    ASSERT_EQ(pounce->currentFrame(), 2);
    cat->setMode("walk");
    cat->setMode("pounce");  // still running: it goes on
    EXPECT_EQ(pounce->currentFrame(), 2);
    EXPECT_FALSE(cat->hasPounced());

    advance(pounce->totalTime());
    EXPECT_TRUE(cat->hasPounced());
    EXPECT_EQ(pounce->currentFrame(), pounce->numFrames() - 1);
    cat->setMode("pounce");  // finished: it starts again
    EXPECT_EQ(pounce->currentFrame(), 0);
    EXPECT_FALSE(cat->hasPounced());
}

TEST_F(CatActor, FacingRightPutsTheClipsBackAndFacingLeftMirrorsThemAgain) {
    auto cat = addedCat();
    for (const std::int32_t direction : {1, 0, -1}) {
        cat->setMovementDirection(direction);
        EXPECT_EQ(cat->movementDirection(), direction);
        for (auto* clip : {cat->walkClip(), cat->pounceClip(), cat->attackClip()}) {
            EXPECT_DOUBLE_EQ(clip->scaleX(), direction == -1 ? -1 : 1) << direction;
            EXPECT_DOUBLE_EQ(clip->x(), direction == -1 ? clip->texture().width() : 0) << direction;
        }
    }
}

TEST_F(CatActor, RemoveFreezesTheClipsAndResumeLetsThemGoOn) {
    auto cat = addedCat();
    auto* walk = cat->walkClip();
    cat->remove();
    for (auto* clip : {walk, cat->pounceClip(), cat->attackClip()})
        EXPECT_FALSE(clock().contains(clip));
    const int frame = walk->currentFrame();
    advance(0.3);
    EXPECT_EQ(walk->currentFrame(), frame);

    cat->resume();
    for (auto* clip : {walk, cat->pounceClip(), cat->attackClip()})
        EXPECT_TRUE(clock().contains(clip));
    advance(0.3);
    EXPECT_NE(walk->currentFrame(), frame);

    // A cat that goes away takes its clips with it.
    const std::size_t before = clock().size();
    holder->removeChildren();
    cat.reset();
    EXPECT_EQ(clock().size(), before - 3);
}

}  // namespace
}  // namespace nimbrel

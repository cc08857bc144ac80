#include <gtest/gtest.h>

#include "src/Data.h"
#include "src/Preloader.h"
#include "support/ShellFixture.h"

namespace nimbrel {
namespace {

class PreloaderFixture : public testing::ShellFixture {
  protected:
    std::shared_ptr<Preloader> preloader;
    void SetUp() override {
        ShellFixture::SetUp();
        preloader = std::make_shared<Preloader>(*context, *overlay, audio.get());
    }
    void TearDown() override {
        preloader.reset();
        ShellFixture::TearDown();
    }
};

TEST_F(PreloaderFixture, CountsUpOnePercentPerFrameNeverPastTheLoadingProgress) {
    data().loaderPercentage = 10;
    overlay->root().addChild(preloader);
    app->stepFrame();  // first frame: the animation appears, held on frame 1, no text
    ASSERT_NE(preloader->animation(), nullptr);
    EXPECT_EQ(preloader->animation()->loading_txt().text(), "");
    EXPECT_EQ(preloader->animation()->currentFrame(), 1);
    app->runFrames(5);
    EXPECT_EQ(preloader->percentage(), 5);
    EXPECT_EQ(preloader->animation()->loading_txt().text(), "LOADING.. 5 %");
    EXPECT_TRUE(preloader->animation()->isPlaying());
    app->runFrames(20);
    EXPECT_EQ(preloader->percentage(), 10);  // capped by the progress
    // When the progress falls (100 → 82 while the screens are made), the count falls with it.
    data().loaderPercentage = 100;
    app->runFrames(80);
    data().loaderPercentage = 82;
    app->runFrames(1);
    EXPECT_EQ(preloader->percentage(), 82);
}

TEST_F(PreloaderFixture, HoldsTheLastFrameAndDisposesHalfASecondAfterReaching100) {
    data().loaderPercentage = 100;
    overlay->root().addChild(preloader);
    app->runFrames(101);
    ASSERT_EQ(preloader->percentage(), 100);
    LoadingAnimation* a = preloader->animation();
    ASSERT_NE(a, nullptr);
    // Well past its length the timeline rests on its last frame, the parts on theirs, silent.
    EXPECT_EQ(a->currentFrame(), a->totalFrames());
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->mc_flash_star().currentFrame(), a->mc_flash_star().numFrames() - 1);
    EXPECT_EQ(a->soundVolume(), 0);
    EXPECT_EQ(a->loading_txt().text(), "LOADING.. 100 %");
    app->runFrames(1);
    EXPECT_TRUE(preloader->loaded());
    app->runFrames(29);  // just under 500 ms
    EXPECT_NE(preloader->animation(), nullptr);
    app->runFrames(2);
    EXPECT_EQ(preloader->animation(), nullptr);
    EXPECT_EQ(preloader->numChildren(), 0);
    EXPECT_EQ(preloader->parent(), &overlay->root());  // the empty screen stays
    preloader->dispose();                              // harmless a second time
}

// Resting on its last frame the loading screen keeps that picture of the logo alone; the others
// are read again if the timeline moves on.
TEST_F(PreloaderFixture, HeldOnTheLastFrameOnlyTheLogosLastPictureStaysInMemory) {
    data().loaderPercentage = 100;
    overlay->root().addChild(preloader);
    app->stepFrame();
    LoadingAnimation* a = preloader->animation();
    ASSERT_NE(a, nullptr);
    const int total = a->totalFrames();
    ASSERT_GT(total, 2);
    ASSERT_EQ(a->mc_logo_ani().numFrames(), total);
    const auto name = [](const engine::MovieClip& clip) {
        return clip.frameTexture(clip.currentFrame()).source()->name();
    };
    const std::string lastPicture = a->mc_logo_ani().frameTexture(total - 1).source()->name();
    const std::weak_ptr<const engine::TextureSource> firstPicture =
        a->mc_logo_ani().frameTexture(0).sharedSource();
    app->runFrames(total + 5);
    ASSERT_EQ(a->currentFrame(), total);
    ASSERT_FALSE(a->isPlaying());
    EXPECT_EQ(a->totalFrames(), total);
    EXPECT_EQ(name(a->mc_logo_ani()), lastPicture);
    EXPECT_EQ(a->mc_logo_ani().name(), "mc_logo_ani");
    EXPECT_TRUE(firstPicture.expired()) << "the earlier pictures are let go";
    app->runFrames(3);
    EXPECT_EQ(name(a->mc_logo_ani()), lastPicture);

    a->gotoAndPlay(1);
    EXPECT_EQ(a->mc_logo_ani().numFrames(), total);
    EXPECT_EQ(name(a->mc_logo_ani()), "ui/loading/logo_0001.png");
    a->advanceTime(1 / 60.0);
    EXPECT_EQ(a->currentFrame(), 2);
    EXPECT_EQ(name(a->mc_logo_ani()), "ui/loading/logo_0002.png");
}

TEST_F(PreloaderFixture, SoundVolumeSetBeforeTheAnimationExistsApplies) {
    preloader->setSoundVolume(0);
    overlay->root().addChild(preloader);
    app->stepFrame();
    ASSERT_NE(preloader->animation(), nullptr);
    EXPECT_EQ(preloader->animation()->soundVolume(), 0);
}

}  // namespace
}  // namespace nimbrel

/*
 * Covers the smaller pieces that dialogs are put together from: the dimming rectangle, frame
 * animations, clips whose parts are looked up by name, and the lifetime of widgets beyond their
 * overlay. The tests share the fixture's application and overlay. Animation results follow from
 * the number of frames stepped, so the counts given to runFrames matter exactly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "OverlayFixture.h"
#include "TestTextures.h"
#include "engine/display/Quad.h"
#include "engine/display/TextField.h"
#include "engine/overlay/DimRect.h"
#include "engine/overlay/FrameAnimation.h"
#include "engine/overlay/InputField.h"
#include "engine/overlay/OverlayButton.h"
#include "engine/overlay/OverlayClip.h"

namespace engine::testing {
namespace {

struct OverlayPartsTest : OverlayTest {};

TEST_F(OverlayPartsTest, DimRectCoversTheWholeOverlayAndSwallowsTouches) {
    int stageTouches = 0;
    auto background = std::make_shared<Quad>(1024, 768);
    app->stage().addChild(background);
    background->addEventListener(Event::TOUCH, [&](Event&) { ++stageTouches; });
    auto dim = std::make_shared<DimRect>(*overlay);
    overlay->root().addChild(dim);
    EXPECT_DOUBLE_EQ(dim->alpha(), 0.85);
    EXPECT_DOUBLE_EQ(dim->width(), 800);
    EXPECT_DOUBLE_EQ(dim->height(), 600);
    // Close to the bottom right corner of the 800 by 600 surface, so a rectangle that fell short
    // of the full size would let the touch through to the stage.
    tap({790, 590});
    EXPECT_EQ(stageTouches, 0);

    app->stage().setColor(0xFFFFFF);
    app->setDrawing(true);
    app->stepFrame();
    const Rgba8 px = renderer->snapshot().pixel(400, 300);
    EXPECT_NEAR(px.r, 255 * 0.15, 2);  // white under black at 85 %
    overlay->root().removeChildren();
    tap({790, 590});
    // With the rectangle gone, the same tap reaches the background as Began and Ended.
    EXPECT_EQ(stageTouches, 2);
}

TEST_F(OverlayPartsTest, FrameAnimationRunsOnTheOverlayClockOnlyWhileShown) {
    std::vector<Texture> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(solidTexture(8, 8));
    auto spinner = std::make_shared<FrameAnimation>(*overlay, frames, 12);
    app->stopDisplayList();  // the overlay's clock goes on all the same
    app->runFrames(10);
    EXPECT_EQ(spinner->clip().currentFrame(), 0);  // not shown: standing still
    // Inside a dialog clip that then goes on the overlay.
    auto dialog = std::make_shared<OverlayClip>();
    // Having a parent is not enough: the dialog itself is not on the overlay yet, so the next five
    // frames leave the spinner at frame 0.
    dialog->addChild(spinner);
    app->runFrames(5);
    EXPECT_EQ(spinner->clip().currentFrame(), 0);
    overlay->root().addChild(dialog);
    app->runFrames(11);  // 10 frame intervals of 1/60 s after the first: one sixth of a second
    // One sixth of a second at 12 frames per second is 2 frames.
    EXPECT_EQ(spinner->clip().currentFrame(), 2);
    dialog->removeFromParent();
    app->runFrames(30);
    EXPECT_EQ(spinner->clip().currentFrame(), 2);
    // Taking away the dialog also takes the nested spinner's clip off the clock, which is why 30
    // more frames changed nothing.
    EXPECT_FALSE(overlay->clock().contains(&spinner->clip()));
}

TEST_F(OverlayPartsTest, FrameAnimationLoadsNumberedFrames) {
    const auto dir = std::filesystem::temp_directory_path() / "nimbrel_frames_test";
    // The folder has a fixed name, so files left by an interrupted run are cleared first; they
    // could otherwise add to the frame count.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (int i = 1; i <= 3; ++i)
        Bitmap(4 * i, 4, {1, 2, 3, 255}).savePng(dir / ("Spin_000" + std::to_string(i) + ".png"));
    Bitmap(4, 4).savePng(dir / "Spin_0005.png");  // after a gap: not a frame
    const auto frames = FrameAnimation::loadFrames(dir, "Spin_");
    // The files are 4, 8 and 12 pixels wide, so the width of the last frame shows that they were
    // loaded in numerical order.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_DOUBLE_EQ(frames[2].width(), 12);
    // A prefix that matches no file is an error, not an empty animation.
    EXPECT_THROW(FrameAnimation::loadFrames(dir, "None_"), std::runtime_error);
    std::filesystem::remove_all(dir);
}

TEST_F(OverlayPartsTest, ClipPartsAreFoundByNamePath) {
    OverlayClip clip;
    auto panel = std::make_shared<DisplayObjectContainer>();
    auto title = std::make_shared<TextField>(100, 20, "Hello");
    title->setName("header_txt");
    panel->addChild(title);
    clip.addNamed("panel", panel);
    // addNamed hands back a reference of the part's own type, so the text field can be used
    // without a lookup.
    TextField& error = clip.addNamed("error_txt", std::make_shared<TextField>(100, 20));

    EXPECT_EQ(&clip.part<TextField>("error_txt"), &error);
    EXPECT_EQ(&clip.part<TextField>("panel.header_txt"), title.get());
    EXPECT_EQ(clip.find("panel"), panel.get());
    // A dot steps into a child. An empty name at either end finds nothing, and neither does a path
    // leading through a text field that has no such part.
    for (const char* missing : {"", "nothing", "panel.", "panel.nothing", "error_txt.header_txt", ".panel"})
        EXPECT_EQ(clip.find(missing), nullptr) << missing;
    // A part that exists but has another type raises the same exception as a missing one, whereas
    // find reports a missing part with null.
    EXPECT_THROW(clip.part<Quad>("error_txt"), std::out_of_range);
    EXPECT_THROW(clip.part<TextField>("panel.missing"), std::out_of_range);
}

TEST_F(OverlayPartsTest, WidgetsMayOutliveTheOverlay) {
    // As a dialog kept by a singleton past the end of the run would.
    auto field = std::make_shared<InputField>(focus(), 200, 40);
    auto button = std::make_shared<OverlayButton>(focus(), solidTexture(50, 20));
    auto spinner = std::make_shared<FrameAnimation>(*overlay, std::vector<Texture>{solidTexture(4, 4)});
    overlay->root().addChild(field);
    overlay->root().addChild(button);
    overlay->root().addChild(spinner);
    focus().setFocus(field.get());
    // The widgets were built with this overlay's focus manager or the overlay itself, and the test
    // still holds them. From here on, their setters and destructors have to work without it.
    overlay.reset();
    EXPECT_FALSE(field->hasFocus());
    field->setReadOnly(true);
    field->setSelectable(false);
    button->setEnabled(false);
    EXPECT_FALSE(button->press());
    type("x");  // the application's key and text events reach nobody now
    EXPECT_EQ(field->text(), "");
    field.reset();
    button.reset();
    spinner.reset();
}

}  // namespace
}  // namespace engine::testing

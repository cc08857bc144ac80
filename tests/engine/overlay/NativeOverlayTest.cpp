/*
 * Checks that the overlay comes before the stage for touches and lies above it when drawn. Each
 * test builds its own overlay on the fixture's application, pushes touches or changes an object,
 * and lets a frame step carry that through. Results are read from listener counters or from a
 * snapshot of the off-screen surface, which is 512 by 384 physical pixels.
 */
#include <gtest/gtest.h>

#include "engine/app/Application.h"
#include "engine/display/Quad.h"
#include "engine/gfx/SdlRenderer.h"
#include "engine/overlay/NativeOverlay.h"

namespace engine {
namespace {

struct OverlayFixture : ::testing::Test {
    HeadlessPlatform* platform = nullptr;
    OffscreenRenderer* renderer = nullptr;
    std::unique_ptr<Application> app;
    void SetUp() override {
        auto r = std::make_unique<OffscreenRenderer>(512, 384);
        // Each raw pointer is taken before the move that hands its object on: the renderer goes to
        // the platform, the platform to the application. Both pointers therefore serve only while
        // app lives.
        renderer = r.get();
        auto p = std::make_unique<HeadlessPlatform>(std::move(r));
        platform = p.get();
        app = std::make_unique<Application>(std::move(p), 1, 0);
    }
    // Began and Ended are both queued before the one step, so a listener under the point counts
    // two calls per press, not one.
    void press(Point physical) {
        platform->push(PlatformEvent::touch(0, TouchPhase::Began, physical));
        platform->push(PlatformEvent::touch(0, TouchPhase::Ended, physical));
        app->stepFrame();
    }
};

TEST_F(OverlayFixture, OverlayContentTakesTouchesFirstAndTheRestReachTheStage) {
    NativeOverlay overlay(*app);
    auto background = std::make_shared<Quad>(1024, 768);
    app->stage().addChild(background);
    auto dialog = std::make_shared<Quad>(100, 50);  // physical pixels
    dialog->setPosition(10, 10);
    overlay.root().addChild(dialog);
    int stageTouches = 0, dialogTouches = 0;
    background->addEventListener(Event::TOUCH, [&](Event&) { ++stageTouches; });
    dialog->addEventListener(Event::TOUCH, [&](Event&) { ++dialogTouches; });

    press({20, 20});
    EXPECT_EQ(dialogTouches, 2);
    EXPECT_EQ(stageTouches, 0);
    press({300, 300});
    EXPECT_EQ(dialogTouches, 2);
    EXPECT_EQ(stageTouches, 2);

    // A touch that began on the overlay stays there even when it ends over the stage.
    platform->push(PlatformEvent::touch(0, TouchPhase::Began, {20, 20}));
    platform->push(PlatformEvent::touch(0, TouchPhase::Moved, {300, 300}));
    platform->push(PlatformEvent::touch(0, TouchPhase::Ended, {300, 300}));
    app->stepFrame();
    // The earlier press gave 2; Began, Moved and Ended add 3, although the last two lie outside
    // the dialog.
    EXPECT_EQ(dialogTouches, 5);
    EXPECT_EQ(stageTouches, 2);
}

TEST_F(OverlayFixture, DrawsInPhysicalPixelsAndKeepsGoingWhileTheDisplayListIsHalted) {
    NativeOverlay overlay(*app);
    app->stage().setColor(0x00FF00);
    auto dim = std::make_shared<Quad>(100, 100, 0xFF0000);
    overlay.root().addChild(dim);
    app->stopDisplayList();
    app->stepFrame();
    Bitmap px = renderer->snapshot();
    EXPECT_EQ(px.pixel(50, 50), (Rgba8{255, 0, 0, 255}));   // 100 pixels, not 100 points
    EXPECT_EQ(px.pixel(150, 50), (Rgba8{0, 255, 0, 255}));  // the frozen stage beneath

    // Touches on the overlay still work while halted.
    int touches = 0;
    dim->addEventListener(Event::TOUCH, [&](Event&) { ++touches; });
    press({50, 50});
    EXPECT_EQ(touches, 2);

    // Changed after the halt, so the new colour can show only if the overlay is drawn afresh while
    // the stage stays frozen.
    dim->setColor(0x0000FF);
    app->stepFrame();
    EXPECT_EQ(renderer->snapshot().pixel(50, 50), (Rgba8{0, 0, 255, 255}));
}

}  // namespace
}  // namespace engine

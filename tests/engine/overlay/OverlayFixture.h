/*
 * Base for overlay tests, whose helpers queue platform events and then step one frame, so a test
 * can check the outcome as soon as a helper returns. Points are given in physical pixels, as the
 * overlay measures them.
 */
#pragma once
// An application on stepped time with a headless platform, an off-screen surface of 800 × 600
// pixels and a native overlay; input goes in as platform events and takes effect at the next
// step.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/gfx/SdlRenderer.h"
#include "engine/overlay/NativeOverlay.h"

namespace engine::testing {

struct OverlayTest : ::testing::Test {
    HeadlessPlatform* platform = nullptr;
    OffscreenRenderer* renderer = nullptr;
    std::unique_ptr<Application> app;
    // Declared after app, so it is destroyed before the application it was built on.
    std::unique_ptr<NativeOverlay> overlay;

    void SetUp() override {
        auto r = std::make_unique<OffscreenRenderer>(800, 600);
        renderer = r.get();
        auto p = std::make_unique<HeadlessPlatform>(std::move(r));
        platform = p.get();
        app = std::make_unique<Application>(std::move(p), 1, 0);
        // Tests that read pixels must turn drawing on again before they step.
        app->setDrawing(false);
        overlay = std::make_unique<NativeOverlay>(*app);
    }
    void TearDown() override {
        // Takes the widgets off while the overlay still exists. The check is needed because a test
        // may already have reset the overlay.
        if (overlay) overlay->root().removeChildren();
    }
    FocusManager& focus() { return overlay->focus(); }

    void tap(Point physical) {
        platform->push(PlatformEvent::touch(0, TouchPhase::Began, physical));
        platform->push(PlatformEvent::touch(0, TouchPhase::Ended, physical));
        app->stepFrame();
    }
    void drag(Point from, Point to, int steps = 4) {
        platform->push(PlatformEvent::touch(0, TouchPhase::Began, from));
        for (int i = 1; i <= steps; ++i) {
            // The cast keeps the division from truncating to 0. With 4 steps from x = 110 to 395
            // the moves land on 181.25, 252.5, 323.75 and 395, so the last one already reaches the
            // end point.
            const double t = double(i) / steps;
            platform->push(PlatformEvent::touch(
                0, TouchPhase::Moved, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}));
        }
        platform->push(PlatformEvent::touch(0, TouchPhase::Ended, to));
        app->stepFrame();
    }
    void key(Key k, bool shift = false) {
        platform->push(PlatformEvent::keyDown(k, shift));
        app->stepFrame();
    }
    void type(const std::string& utf8) {
        platform->push(PlatformEvent::textInput(utf8));
        app->stepFrame();
    }
};

}  // namespace engine::testing

/*
 * Exercises one overlay button through touches, keys and direct calls, counting its TRIGGERED
 * events in presses. Enabling is the thread through the tests: it decides whether a press counts,
 * which texture shows, and whether the button can hold the focus or appear in the tab order.
 */
#include "OverlayFixture.h"
#include "TestTextures.h"
#include "engine/overlay/OverlayButton.h"

namespace engine::testing {
namespace {

struct OverlayButtonTest : OverlayTest {
    std::shared_ptr<OverlayButton> button;
    int presses = 0;
    void SetUp() override {
        // The base must run first, because it creates the overlay that focus() and root() reach
        // into.
        OverlayTest::SetUp();
        button = std::make_shared<OverlayButton>(focus(), solidTexture(100, 40));
        button->setPosition(50, 50);
        overlay->root().addChild(button);
        button->addEventListener(Event::TRIGGERED, [&](Event&) { ++presses; });
    }
};

TEST_F(OverlayButtonTest, DisabledButtonsTakeNoPressesAndShowTheirOpacity) {
    tap({60, 60});
    EXPECT_EQ(presses, 1);

    // The message dialog's buttons: disabled at 30 %, enabled at full opacity.
    button->setEnabled(false, 0.3);
    EXPECT_DOUBLE_EQ(button->alpha(), 0.3);
    tap({60, 60});
    EXPECT_FALSE(button->press());
    EXPECT_EQ(presses, 1);
    button->setEnabled(true);
    EXPECT_DOUBLE_EQ(button->alpha(), 1.0);
    tap({60, 60});
    EXPECT_TRUE(button->press());
    // One press from the first tap, one from the tap after enabling again, and one from press()
    // itself, which fires the same event as a touch.
    EXPECT_EQ(presses, 3);

    // A touch that began while enabled and ends after the button was disabled presses nothing.
    platform->push(PlatformEvent::touch(0, TouchPhase::Began, {60, 60}));
    // A step of its own delivers Began while the button is still enabled; queued together, both
    // phases would arrive after the disabling.
    app->stepFrame();
    button->setEnabled(false);
    platform->push(PlatformEvent::touch(0, TouchPhase::Ended, {60, 60}));
    app->stepFrame();
    EXPECT_EQ(presses, 3);
}

TEST_F(OverlayButtonTest, DisabledLookReplacesTheNormalOneWhileDisabled) {
    const Texture normal = button->upState();
    const Texture grey = solidTexture(100, 40, {90, 90, 90, 255});
    button->setDisabledState(grey);
    EXPECT_EQ(button->upState().source(), normal.source());
    button->setEnabled(false);
    EXPECT_EQ(button->upState().source(), grey.source());
    EXPECT_EQ(button->downState().source(), grey.source());
    button->setEnabled(true);
    EXPECT_EQ(button->upState().source(), normal.source());
}

TEST_F(OverlayButtonTest, EnterPressesTheFocusedButtonAndTabOrderFollowsEnabling) {
    button->setTabIndex(3);
    key(Key::Tab);
    EXPECT_TRUE(button->hasFocus());
    key(Key::Enter);
    EXPECT_EQ(presses, 1);
    // The focus shows as a ring around the button.
    app->setDrawing(true);
    app->stepFrame();
    // The button covers x 50 to 150 and y 50 to 90, so this pixel lies just inside its left edge,
    // halfway down, where the ring runs.
    const Rgba8 ring = renderer->snapshot().pixel(51, 70);
    EXPECT_EQ(ring.r, 0xFF);
    EXPECT_LT(ring.b, 0x80);
    button->setEnabled(false);
    EXPECT_FALSE(button->hasFocus());
    EXPECT_TRUE(focus().tabOrder().empty());
    key(Key::Enter);
    EXPECT_EQ(presses, 1);
}

}  // namespace
}  // namespace engine::testing

/*
 * Sends simulated hovers and touches to HoverButton and OnOffButton and checks which texture each
 * shows after every step. SetUp() takes the textures from the screen atlas, place() puts a button
 * on the stage at a fixed spot, and touch() then acts at points inside or outside it. The order of
 * phases matters, because what a button shows depends on the touch so far and, for a toggle, on
 * its current state.
 */
#include <gtest/gtest.h>

#include <memory>

#include "screens/DisplayFixture.h"
#include "src/Assets.h"
#include "src/button/HoverButton.h"
#include "src/button/OnOffButton.h"

namespace nimbrel::testing {
namespace {

using engine::TouchPhase;

// The name must exist in the screen atlas, because the result is dereferenced at once.
engine::Texture tex(const char* name) {
    return *Assets::getScreenAtlas().texture(name);
}

class MenuButtons : public DisplayFixture {
  protected:
    engine::Texture up, pressed, hover, on, off, onHover, offHover;

    void SetUp() override {
        DisplayFixture::SetUp();
        up = tex("game over screen/Restart 01");
        pressed = tex("game over screen/Restart 03");
        hover = tex("game over screen/Restart 02");
        on = tex("option screen/ON 01");
        off = tex("option screen/OFF 01");
        onHover = tex("option screen/ON 02");
        offHover = tex("option screen/OFF 02");
    }

    // Returns the concrete type, so tests can call members such as setIsOn(). The reference stays
    // valid because the stage keeps the button as its child.
    template <class B>
    B& place(std::shared_ptr<B> b) {
        b->setPosition(100, 100);
        app->stage().addChild(b);
        return *b;
    }
    // Five units in from the corner where place() puts the button.
    engine::Point inside() const { return {105, 105}; }
    engine::Point outside() const { return {900, 700}; }
};

TEST_F(MenuButtons, HoverButtonShowsItsHoverTextureOnlyUnderAHoveringPointer) {
    auto& b = place(std::make_shared<HoverButton>(up, "", pressed, hover));
    touch(TouchPhase::Hover, inside(), 0);
    EXPECT_TRUE(sameTexture(shownTexture(b), hover));
    touch(TouchPhase::Hover, outside(), 0);
    EXPECT_TRUE(sameTexture(shownTexture(b), up));
}

TEST_F(MenuButtons, OnATouchScreenTheHoverTexturesAreNeverShown) {
    auto& hb = place(std::make_shared<HoverButton>(up, "", pressed, hover));
    int triggered = 0;
    hb.addEventListener(engine::Event::TRIGGERED, [&](engine::Event&) { ++triggered; });
    touch(TouchPhase::Began, inside());
    EXPECT_TRUE(sameTexture(shownTexture(hb), pressed));
    touch(TouchPhase::Moved, {110, 110});
    // (110, 110) is still on the button, so moving there keeps the press.
    EXPECT_TRUE(sameTexture(shownTexture(hb), pressed));
    touch(TouchPhase::Ended, {110, 110});
    EXPECT_TRUE(sameTexture(shownTexture(hb), up));
    // The shown texture alone would not reveal a changed up state, so that is checked separately.
    EXPECT_TRUE(sameTexture(hb.upState(), up));
    EXPECT_EQ(triggered, 1);

    // The stage held the first button, so hb must not be used from here on.
    app->stage().removeChildren();
    auto& tb = place(std::make_shared<OnOffButton>(on, "", off, onHover, offHover));
    // Both states are tried, since each has a hover texture that could wrongly stay after the
    // touch.
    for (bool state : {true, false}) {
        tb.setIsOn(state);
        touch(TouchPhase::Began, inside());
        touch(TouchPhase::Ended, inside());
        EXPECT_TRUE(sameTexture(shownTexture(tb), state ? on : off));
    }
}

TEST_F(MenuButtons, AToggleShowsItsStateAndWhilePressedTheStateItWillBeSwitchedTo) {
    auto& b = place(std::make_shared<OnOffButton>(on, "", off, onHover, offHover));
    EXPECT_TRUE(b.isOn());
    EXPECT_TRUE(sameTexture(shownTexture(b), on));

    b.setIsOn(false);
    EXPECT_TRUE(sameTexture(shownTexture(b), off));
    // The press previews the result: the toggle is off, so it shows the on texture until the touch
    // ends.
    touch(TouchPhase::Began, inside());
    EXPECT_TRUE(sameTexture(shownTexture(b), on));
    touch(TouchPhase::Ended, inside());
    // Triggering does not flip it: that is for its screen.
    EXPECT_FALSE(b.isOn());
    EXPECT_TRUE(sameTexture(shownTexture(b), off));

    // The mirror case: from on, the press shows off.
    b.setIsOn(true);
    touch(TouchPhase::Began, inside());
    EXPECT_TRUE(sameTexture(shownTexture(b), off));
    touch(TouchPhase::Ended, inside());
}

TEST_F(MenuButtons, AToggleHoversWithTheTextureOfItsState) {
    auto& b = place(std::make_shared<OnOffButton>(on, "", off, onHover, offHover));
    touch(TouchPhase::Hover, inside(), 0);
    EXPECT_TRUE(sameTexture(shownTexture(b), onHover));
    b.setIsOn(false);  // flipped under the pointer: the plain state until the pointer moves
    EXPECT_TRUE(sameTexture(shownTexture(b), off));
    // One unit away from the last point but still on the button: this new hover event brings up
    // the hover texture for off.
    touch(TouchPhase::Hover, {106, 106}, 0);
    EXPECT_TRUE(sameTexture(shownTexture(b), offHover));
    touch(TouchPhase::Hover, outside(), 0);
    EXPECT_TRUE(sameTexture(shownTexture(b), off));
}

TEST_F(MenuButtons, ATouchThatEndsOutsideDoesNotTrigger) {
    auto& hb = place(std::make_shared<HoverButton>(up, "", pressed, hover));
    int triggered = 0;
    hb.addEventListener(engine::Event::TRIGGERED, [&](engine::Event&) { ++triggered; });
    touch(TouchPhase::Began, inside());
    touch(TouchPhase::Moved, outside());
    // Leaving the button already drops the pressed look, before the touch ends.
    EXPECT_TRUE(sameTexture(shownTexture(hb), up));
    touch(TouchPhase::Ended, outside());
    EXPECT_EQ(triggered, 0);
}

}  // namespace
}  // namespace nimbrel::testing

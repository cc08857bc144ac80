#include <string>
#include <vector>

#include "OverlayFixture.h"
#include "TestTextures.h"
#include "engine/overlay/FocusManager.h"
#include "engine/overlay/InputField.h"
#include "engine/overlay/OverlayButton.h"

namespace engine::testing {
namespace {

// A small login form: user name (tab index 1), password (2), the button (3) and a link out of
// the tab order, with Enter handled as a login dialog does.
struct FocusTest : OverlayTest {
    std::shared_ptr<InputField> user, password;
    std::shared_ptr<OverlayButton> login, link;
    int logins = 0, links = 0;
    std::vector<std::string> log;

    void SetUp() override {
        OverlayTest::SetUp();
        user = std::make_shared<InputField>(focus(), 300, 40);
        password = std::make_shared<InputField>(focus(), 300, 40);
        login = std::make_shared<OverlayButton>(focus(), solidTexture(120, 40));
        link = std::make_shared<OverlayButton>(focus(), solidTexture(120, 40));
        password->setMasked(true);
        user->setPosition(10, 10);
        password->setPosition(10, 60);
        login->setPosition(10, 110);
        link->setPosition(200, 110);
        // Added in an order unlike the tab order: the indexes decide.
        for (auto o : std::vector<std::shared_ptr<DisplayObject>>{login, password, link, user})
            overlay->root().addChild(o);
        user->setTabIndex(1);
        password->setTabIndex(2);
        login->setTabIndex(3);
        link->setTabIndex(0);
        link->setTabEnabled(false);
        login->addEventListener(Event::TRIGGERED, [&](Event&) { ++logins; });
        link->addEventListener(Event::TRIGGERED, [&](Event&) { ++links; });
        user->addEventListener(KeyEvent::KEY_DOWN, [&](Event& e) {
            if (e.as<KeyEvent>()->key() != Key::Enter) return;
            focus().setFocus(password.get());
            password->selectAll();
        });
        password->addEventListener(KeyEvent::KEY_DOWN, [&](Event& e) {
            if (e.as<KeyEvent>()->key() != Key::Enter) return;
            login->press();
            focus().setFocus(nullptr);
        });
        for (auto* f : {user.get(), password.get()}) {
            f->addEventListener(FocusManager::FOCUS_IN,
                                [this, f](Event&) { log.push_back(name(f) + " in"); });
            f->addEventListener(FocusManager::FOCUS_OUT,
                                [this, f](Event&) { log.push_back(name(f) + " out"); });
        }
    }
    std::string name(const InputField* f) const { return f == user.get() ? "user" : "password"; }
};

TEST_F(FocusTest, TabFollowsTheTabIndexesAndWrapsBothWays) {
    EXPECT_EQ(focus().tabOrder(), (std::vector<Focusable*>{user.get(), password.get(), login.get()}));
    key(Key::Tab);
    EXPECT_EQ(focus().focus(), user.get());
    key(Key::Tab);
    EXPECT_EQ(focus().focus(), password.get());
    key(Key::Tab);
    EXPECT_EQ(focus().focus(), login.get());
    key(Key::Tab);
    EXPECT_EQ(focus().focus(), user.get());  // around again; the link is never reached
    key(Key::Tab, true);
    EXPECT_EQ(focus().focus(), login.get());
    key(Key::Tab, true);
    EXPECT_EQ(focus().focus(), password.get());
    EXPECT_EQ(log, (std::vector<std::string>{"user in", "user out", "password in", "password out", "user in",
                                             "user out", "password in"}));
    // Tab does not reach the Back key's default: the application keeps running.
    EXPECT_FALSE(app->quitting());
}

TEST_F(FocusTest, TabbingAwayFromAFieldSelectsItsWholeText) {
    user->setText("corvus");
    password->setText("secret");
    focus().setFocus(user.get());
    user->setSelection(2, 2);
    key(Key::Tab);
    EXPECT_EQ(user->selectionBegin(), 0);
    EXPECT_EQ(user->selectionEnd(), 6);
    // The selection stays when the focus comes back, so typing replaces the old text.
    key(Key::Tab, true);
    type("pica");
    EXPECT_EQ(user->text(), "pica");
    // A field the focus is only set on keeps its caret.
    password->setText("secret");
    focus().setFocus(password.get());
    EXPECT_EQ(password->selectionBegin(), password->selectionEnd());
}

TEST_F(FocusTest, EnterMovesFromUserNameToPasswordAndThenLogsIn) {
    password->setText("old");
    tap({20, 30});
    type("corvus");
    key(Key::Enter);
    EXPECT_TRUE(password->hasFocus());
    EXPECT_EQ(password->selectionEnd() - password->selectionBegin(), 3);
    type("hunter2");
    EXPECT_EQ(password->text(), "hunter2");
    EXPECT_EQ(password->shownText(), "*******");
    EXPECT_EQ(logins, 0);
    key(Key::Enter);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(focus().focus(), nullptr);
    EXPECT_FALSE(platform->textInput());  // the on-screen keyboard goes away
    // Enter with nothing focused does nothing.
    key(Key::Enter);
    EXPECT_EQ(logins, 1);
}

TEST_F(FocusTest, ControlsThatCannotBeFocusedLeaveTheTabOrderAndLoseTheFocus) {
    // The login dialog while a login is in flight: fields read-only, unselectable and out of
    // the tab order, the button disabled and out of it.
    focus().setFocus(password.get());
    for (auto* f : {user.get(), password.get()}) {
        f->setReadOnly(true);
        f->setSelectable(false);
        f->setTabEnabled(false);
        f->setAlpha(0.4);
    }
    login->setEnabled(false, 0.4);
    login->setTabEnabled(false);
    EXPECT_EQ(focus().focus(), nullptr);
    EXPECT_TRUE(focus().tabOrder().empty());
    key(Key::Tab);
    EXPECT_EQ(focus().focus(), nullptr);
    type("x");
    EXPECT_EQ(password->text(), "");

    // A focused control that is hidden or leaves the overlay loses the focus.
    login->setEnabled(true);
    login->setTabEnabled(true);
    key(Key::Tab);
    EXPECT_EQ(focus().focus(), login.get());
    login->setVisible(false);
    EXPECT_EQ(focus().focus(), nullptr);
    login->setVisible(true);
    focus().setFocus(login.get());
    login->removeFromParent();
    EXPECT_EQ(focus().focus(), nullptr);
    EXPECT_TRUE(focus().tabOrder().empty());
    key(Key::Enter);
    EXPECT_EQ(logins, 0);
}

TEST_F(FocusTest, AFieldFocusedBeforeItIsShownTakesTheFocusWhenItIs) {
    // A dialog readied (focus on its user name) before it goes on the overlay.
    auto dialog = std::make_shared<DisplayObjectContainer>();
    auto field = std::make_shared<InputField>(focus(), 200, 40);
    dialog->addChild(field);
    focus().setFocus(field.get());
    EXPECT_EQ(focus().focus(), nullptr);
    app->stepFrame();
    EXPECT_EQ(focus().focus(), nullptr);
    overlay->root().addChild(dialog);
    app->stepFrame();
    EXPECT_TRUE(field->hasFocus());
    EXPECT_TRUE(platform->textInput());

    // Taking the dialog away takes the focus, and the on-screen keyboard goes at the next frame.
    dialog->removeFromParent();
    app->stepFrame();
    EXPECT_EQ(focus().focus(), nullptr);
    EXPECT_FALSE(platform->textInput());
    // It does not come back by itself: the focus was lost, not waiting.
    overlay->root().addChild(dialog);
    app->stepFrame();
    EXPECT_EQ(focus().focus(), nullptr);

    // Setting the focus elsewhere before a waiting control is shown cancels the wait.
    dialog->removeFromParent();
    focus().setFocus(field.get());
    focus().setFocus(user.get());
    overlay->root().addChild(dialog);
    app->stepFrame();
    EXPECT_TRUE(user->hasFocus());
}

TEST_F(FocusTest, AControlDestroyedWithTheFocusLeavesNoneBehind) {
    focus().setFocus(user.get());
    EXPECT_TRUE(platform->textInput());
    user->removeFromParent();
    user.reset();
    EXPECT_EQ(focus().focus(), nullptr);
    EXPECT_FALSE(platform->textInput());
    key(Key::Tab);
    EXPECT_EQ(focus().focus(), password.get());
}

}  // namespace
}  // namespace engine::testing

// The login dialog at start-up against the embedded research server.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dialogs/LoginFlowFixture.h"
#include "engine/net/HttpClient.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Lumora/LMError.h"
#include "src/Lumora/LumoraSessionImpl.h"
#include "src/screens/TitleScreen.h"

namespace nimbrel::testing {
namespace {

using LoginDialog = LoginFlowFixture;

// Runs the login dialog through start-up in a headless app. The tests build the program with
// start() or restart(), step it by frames or up to a clock time in milliseconds, and give input as
// key events, direct field texts or button presses. They then read the outcome from the dialog,
// the overlay's focus, the store file and the keyring. The tests on UninitialisedSessionLogin
// build no program: they put the dialog over a session that refuses every call, so each failure
// arises locally. The last test checks only how a failure's body becomes the shown text.
TEST_F(LoginDialog, FirstLaunchShowsEmptyFieldsOverTheDimmedScreenOnceLoadingPassesAFifth) {
    start();
    ASSERT_TRUE(onOverlay(*login().MC()));
    EXPECT_FALSE(login().MC()->visible());
    EXPECT_EQ(login().Username(), "");
    EXPECT_EQ(login().Password(), "");
    EXPECT_TRUE(login().passwordField().masked());
    // The dialog sits centred at two thirds of the screen, above the dim overlay.
    const auto size = overlay->size();
    EXPECT_DOUBLE_EQ(login().MC()->x(), size.width / 2.0);
    EXPECT_NEAR(login().MC()->width(), size.width / 1.5, 0.5);
    EXPECT_NEAR(login().MC()->height(), size.height / 1.5, 0.5);
    // A percentage of 20 still keeps the dialog hidden; 21 is the first whole value that lets it
    // show.
    while (data().loaderPercentage <= 20) {
        EXPECT_FALSE(login().MC()->visible());
        ASSERT_TRUE(app->stepFrame());
    }
    // The step that ended the loop may only have raised the percentage, so the dialog gets one
    // more frame to react to it.
    app->stepFrame();
    EXPECT_TRUE(login().MC()->visible());
    // The focus waited for the dialog to show.
    EXPECT_EQ(settledFocus(), &login().usernameField());
    // Loading completes with nothing filled in: nobody is logged in, the game stays halted.
    runUntil(9000);
    EXPECT_FALSE(mobile->loginStarted());
    EXPECT_FALSE(app->displayListRunning());
    EXPECT_TRUE(login().enabled());
}

// Enter means two things here: in the username field it moves the focus on, in the password field
// it presses the login button. The name is unknown to the server, so the login also creates the
// account.
TEST_F(LoginDialog, TypingANewPlayerEnrollsThemAndShowsTheTitleWithTheWidget) {
    start();
    // By 3000 ms the dialog is showing and the username field has the focus, which typed text
    // needs in order to land there.
    runUntil(3000);
    type("rook");
    key(engine::Key::Enter);  // on to the password
    EXPECT_EQ(overlay->focus().focus(), &login().passwordField());
    type("secret-pw");
    key(engine::Key::Enter);  // logs in
    // From here to the focus check the login is under way: the fields are locked, the dialog is
    // shrunk to a hundredth of its size and the wait animation stands on the overlay.
    EXPECT_FALSE(login().enabled());
    EXPECT_TRUE(login().usernameField().readOnly());
    EXPECT_NEAR(login().MC()->scaleX(), 0.01, 1e-9);
    EXPECT_DOUBLE_EQ(login().loginButton().alpha(), 0.4);
    EXPECT_DOUBLE_EQ(login().linkButton().alpha(), 0.6);
    EXPECT_DOUBLE_EQ(login().passwordField().alpha(), 0.4);
    // press() returns false when the button does not take it, so a second press cannot send a
    // second login.
    EXPECT_FALSE(login().loginButton().press());
    EXPECT_TRUE(onOverlay(*login().waitAnim()));
    EXPECT_EQ(overlay->focus().focus(), nullptr);
    runUntil(7000);
    // The display list starts only when loading and login are both done. stepUntil() allows 600
    // more frames for the reply, and a failure prints what the dialog said.
    ASSERT_TRUE(stepUntil([&] { return app->displayListRunning(); })) << login().errorText();
    EXPECT_FALSE(onOverlay(*login().MC()));
    EXPECT_FALSE(onOverlay(*login().waitAnim()));
    ASSERT_TRUE(onOverlay(*dialogs().ConnectionWidget().MC()));
    EXPECT_EQ(dialogs().ConnectionWidget().text(), "Not rook?");
    EXPECT_DOUBLE_EQ(dialogs().ConnectionWidget().MC()->x(), 80);
    EXPECT_DOUBLE_EQ(dialogs().ConnectionWidget().MC()->y(), 35);
    runUntil(9500);
    EXPECT_EQ(data().currentScreen, GameConstants::TITLE_SCREEN);
    EXPECT_TRUE(dialogs().ConnectionWidget().MC()->visible());
    // The store remembers the name and the login's id, never the password.
    EXPECT_EQ(dialogs().store().getString("username"), "rook");
    EXPECT_TRUE(dialogs().store().getString("uid_regular"));
    // The raw file text is searched, so the password would be found under whatever key it had been
    // written.
    EXPECT_EQ(storeFile().find("secret-pw"), std::string::npos) << storeFile();
    // The vault writes into the fixture's own map, which is how the password outlives a restart.
    EXPECT_EQ(keyring["password"], "secret-pw");
}

// restart() drops the program and resets the data but keeps the folder and the keyring, so the
// name comes back from the store and the password from the vault.
TEST_F(LoginDialog, AReturningPlayerIsLoggedInWhenLoadingCompletes) {
    loggedInAs("rook");
    restart();
    EXPECT_EQ(login().Username(), "rook");
    EXPECT_EQ(login().Password(), "secret-pw");
    ASSERT_TRUE(stepUntil([&] { return login().MC()->visible(); }));
    // The focus goes to the first thing still to be done: the username when both fields are empty,
    // the password when only the name is known, the button when both are filled.
    EXPECT_EQ(settledFocus(), &login().loginButton());
    // Nothing is pressed in this test; the end of loading starts the login by itself.
    EXPECT_TRUE(stepUntil([&] { return mobile->loginStarted(); }));
    EXPECT_TRUE(stepUntil([&] { return app->displayListRunning(); })) << login().errorText();
}

// The first program's game is gone after a restart; a key press must reach only the new one
// (the sanitizer build catches a handler left behind on the application).
TEST_F(LoginDialog, KeysAfterARestartReachOnlyTheLiveGame) {
    loggedInAs("rook");
    restart();
    ASSERT_TRUE(stepUntil([&] { return app->displayListRunning(); })) << login().errorText();
    ASSERT_TRUE(stepUntil([&] { return data().currentScreen == GameConstants::TITLE_SCREEN; }));
    // Tab and Enter are keys the dialog acts on while it is up. With it gone they must neither
    // halt the game nor change the screen.
    key(engine::Key::Tab);
    key(engine::Key::Enter);
    EXPECT_TRUE(app->displayListRunning());
    EXPECT_EQ(data().currentScreen, GameConstants::TITLE_SCREEN);
}

TEST_F(LoginDialog, WithoutAVaultTheNameIsRememberedButThePasswordIsNotAndNoLoginStarts) {
    // Must be set before the first start, because start() hands the value to a new MemoryVault
    // each time. The login itself works without a vault; only the remembering of the password is
    // lost.
    vaultAvailable = false;
    loggedInAs("rook");
    EXPECT_EQ(storeFile().find("secret-pw"), std::string::npos);
    EXPECT_TRUE(keyring.empty());
    restart();
    EXPECT_EQ(login().Username(), "rook");
    EXPECT_EQ(login().Password(), "");
    ASSERT_TRUE(stepUntil([&] { return login().MC()->visible(); }));
    EXPECT_EQ(settledFocus(), &login().passwordField());
    ASSERT_TRUE(stepUntil([this] { return data().loaderPercentage == 100; }));
    // Sixty frames are about one second of game time, enough for an automatic login to show itself
    // if the end of loading had started one.
    for (int i = 0; i < 60; ++i)
        app->stepFrame();
    EXPECT_FALSE(mobile->loginStarted());
    EXPECT_FALSE(app->displayListRunning());
}

TEST_F(LoginDialog, AnEmptyFieldIsExplainedAndNothingIsSent) {
    start();
    runUntil(3000);
    login().SetTexts("rook", "");
    login().ClickLoginButton();
    EXPECT_EQ(login().errorText(), "Username and Password fields must not be empty.");
    EXPECT_TRUE(login().enabled());
    // The name is not stored at the press itself: a refused press leaves the store as it was.
    EXPECT_FALSE(dialogs().store().has("username"));
    // Running past the end of loading covers the automatic press too, which must not log in with a
    // half-filled dialog.
    runUntil(9000);
    EXPECT_FALSE(LMSession::GetSessionObject().IsLoggedIn());
}

TEST_F(LoginDialog, AWrongPasswordShowsTheServersErrorAndEnablesTheDialogAgain) {
    // The account has to exist first, since an unknown name with any password would be enrolled as
    // a new player.
    loggedInAs("rook");
    restart();
    // Replaces the remembered password before loading completes, so the automatic login sends the
    // wrong one without a press.
    login().SetTexts("rook", "wrong-pw");
    ASSERT_TRUE(stepUntil([&] { return !login().errorText().empty(); }));
    EXPECT_EQ(login().errorText(), "The user name or password is not correct.") << "the server's own text";
    EXPECT_TRUE(login().enabled());
    EXPECT_FALSE(login().usernameField().readOnly());
    EXPECT_FALSE(onOverlay(*login().waitAnim()));
    // Two thirds of the screen again, so the shrinking done for the wait was undone.
    EXPECT_NEAR(login().MC()->width(), overlay->size().width / 1.5, 0.5);
    EXPECT_FALSE(app->displayListRunning());
}

TEST_F(LoginDialog, AnUnreachableServerShowsTheFixedText) {
    start();
    runUntil(3000);
    // Idle connections are closed before the server goes, so the login has to open a new one and
    // fails at that.
    LMSession::CloseIdleConnections();
    server.reset();
    login().SetTexts("rook", "secret-pw");
    login().ClickLoginButton();
    ASSERT_TRUE(stepUntil([&] { return !login().errorText().empty(); }));
    EXPECT_EQ(login().errorText(),
              "Your login is either invalid or your internet connection is not working.");
    EXPECT_TRUE(login().enabled());
}

TEST_F(LoginDialog, TheLinkButtonOpensTheResearchServersAddress) {
    start();
    // No frame has been stepped, so the dialog is still hidden, yet the button already works. The
    // fixture's callback records the address instead of opening it.
    login().linkButton().press();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], LMSession::GetSessionObject().LumoraURL());
}

// A dialog set over a session of its own that refused its key, so it was never initialised
// and every call on it throws.
class UninitialisedSessionLogin : public ShellFixture {
  protected:
    // The process id and the test name keep the folders of tests running side by side apart.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("nimbrel-uninit-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::map<std::string, std::string> keyring;
    std::vector<std::string> diagnostics;
    std::unique_ptr<LumoraSessionImpl> session;
    std::unique_ptr<LumoraDialogsImpl> dialogs;

    void SetUp() override {
        ShellFixture::SetUp();
        std::filesystem::create_directories(dir);
        session = std::make_unique<LumoraSessionImpl>(LumoraSessionImpl::Environment{
            std::make_shared<engine::HttpClient>(), [] { return 1'767'225'600.0; },
            [this](const std::string& line) { diagnostics.push_back(line); }, nullptr});
        // The key has 31 characters, one short of the sixteen digits written twice. The tests
        // depend on the refusal, so set-up stops if the key is accepted.
        ASSERT_FALSE(session->Initialize(18, "0123456789abcdef0123456789abcde", "Android",
                                         "http://127.0.0.1:9/lumora/TRUNK/"));
        dialogs = std::make_unique<LumoraDialogsImpl>(LumoraDialogsImpl::Services{
            *overlay, *session, app->random(), dir, std::make_unique<MemoryVault>(keyring), {}});
        // Without a NimbrelMobile nobody else places the dialog, so the fixture adds it to the
        // overlay and prepares it.
        overlay->root().addChild(login().MC());
        login().Prepare(0);
    }
    void TearDown() override {
        // The dialogs were built on the session and the overlay, so they go first, then the
        // session, then the shell.
        dialogs.reset();
        session.reset();
        ShellFixture::TearDown();
        std::filesystem::remove_all(dir);
    }
    LMDlgLogin& login() { return dialogs->LoginDialog(); }
    bool onOverlay(const engine::DisplayObject& o) const { return o.parent() == &overlay->root(); }
};

TEST_F(UninitialisedSessionLogin, APressShowsWhyNothingWasSentAndTheGameGoesOn) {
    login().SetTexts("rook", "secret-pw");
    // The four presses run in turn on one dialog, so each also shows that the failure before it
    // left the dialog usable.
    const std::pair<const char*, std::function<void()>> presses[] = {
        {"the login button", [&] { EXPECT_TRUE(login().loginButton().press()); }},
        {"the same button again", [&] { EXPECT_TRUE(login().loginButton().press()); }},
        {"Enter in the password field",
         [&] {
             overlay->focus().setFocus(&login().passwordField());
             // The key is only queued here and handled inside stepFrame(), so an exception from
             // the login would come out of the frame.
             platform->push(engine::PlatformEvent::keyDown(engine::Key::Enter));
             EXPECT_TRUE(app->stepFrame());
         }},
        {"the programmatic press at the end of loading", [&] { login().ClickLoginButton(false); }},
    };
    for (const auto& [name, press] : presses) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(press());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(login().errorText(), LMError::MSG_NotInitialized);
        EXPECT_TRUE(login().enabled());
        EXPECT_FALSE(login().usernameField().readOnly());
        // Full scale and full alpha show that the dialog is not left in its waiting look when the
        // call throws.
        EXPECT_DOUBLE_EQ(login().MC()->scaleX(), 1);
        EXPECT_DOUBLE_EQ(login().loginButton().alpha(), 1);
        EXPECT_FALSE(onOverlay(*login().waitAnim()));
        EXPECT_EQ(login().Username(), "rook");
        EXPECT_EQ(login().Password(), "secret-pw");
        EXPECT_NE(err.find(LMError::MSG_NotInitialized), std::string::npos) << err;
        // One line break means each press is reported once, on a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(app->stepFrame());
    }
}

TEST_F(UninitialisedSessionLogin, AnAnonymousLoginShowsWhyNothingWasSent) {
    ::testing::internal::CaptureStderr();
    // This way in reads neither field, yet it must end in the same message and the same single
    // report.
    EXPECT_NO_THROW(login().LoginAnonymous());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(login().errorText(), LMError::MSG_NotInitialized);
    EXPECT_TRUE(login().enabled());
    EXPECT_NE(err.find(LMError::MSG_NotInitialized), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(app->stepFrame());
}

TEST(LoginFailureText, ComesFromTheBodyOrIsOneOfTheFixedMessages) {
    struct Case {
        std::optional<std::string> body;
        std::string shown;
    };
    // A missing body and an empty one differ: the first counts as invalid XML, the second as a
    // connection problem. Of two Error elements the first is shown, and well-formed XML without
    // one is treated like text that does not parse.
    const Case cases[] = {
        {std::nullopt, "Invalid XML returned from server."},
        {"", "Your login is either invalid or your internet connection is not working."},
        {"<LoginResponse><Error>Wrong password.</Error><Error>second</Error></LoginResponse>",
         "Wrong password."},
        {"<LoginResponse><Status>1</Status></LoginResponse>", "Invalid XML returned from server."},
        {"not xml <", "Invalid XML returned from server."},
    };
    for (const Case& c : cases) {
        LMErrorEvent e;
        e.responseBody = c.body;
        EXPECT_EQ(LMDlgLogin::failureText(e), c.shown) << c.body.value_or("(none)");
    }
}

}  // namespace
}  // namespace nimbrel::testing

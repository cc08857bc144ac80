// The login flow driven as a player drives it, by keys, typing and presses, against the
// in-process research server: the keyboard path through the dialog, a real login from a second
// device, and repeated failures while playing.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dialogs/LoginFlowFixture.h"
#include "engine/net/HttpClient.h"
#include "src/GameConstants.h"
#include "src/Lumora/LumoraSessionImpl.h"

namespace nimbrel::testing {
namespace {

using LoginFlowRun = LoginFlowFixture;

// Plays the login flow through platform events: keys, text and touches are queued and take effect
// in the next stepped frame, after which the tests read the focus, the selection and the dialogs.
// Each test first starts the program, and those about play also log in. SecondDevice has its own
// client and session, which it polls itself, so its login does not pass through the app. The
// failure test stops the server during play and checks that repeated errors share one message and
// one dim.
TEST_F(LoginFlowRun, TabWalksTheFieldsSelectingWhatItLeavesAndEnterOnTheButtonLogsIn) {
    start();
    runUntil(3000);
    ASSERT_EQ(settledFocus(), &login().usernameField());
    type("rook");
    key(engine::Key::Tab);
    EXPECT_EQ(overlay->focus().focus(), &login().passwordField());
    EXPECT_EQ(login().usernameField().selectionBegin(), 0);
    // The selection runs from 0 to the text's length, 4 for "rook" and 9 for "secret-pw" below.
    EXPECT_EQ(login().usernameField().selectionEnd(), 4) << "the field left behind is all selected";
    type("secret-pw");
    key(engine::Key::Tab);
    EXPECT_EQ(overlay->focus().focus(), &login().loginButton());
    EXPECT_EQ(login().passwordField().selectionEnd(), 9);
    key(engine::Key::Tab);  // round again: the link button is out of the order
    EXPECT_EQ(overlay->focus().focus(), &login().usernameField());
    // From the username two Tabs lead over the password to the login button, where Enter acts as a
    // press. The texts typed earlier are still in the fields.
    key(engine::Key::Tab);
    key(engine::Key::Tab);
    key(engine::Key::Enter);  // on the login button
    EXPECT_FALSE(login().enabled());
    // Either way of leaving the Tab order will do, as long as Tab cannot reach the button while
    // the login runs.
    EXPECT_TRUE(login().loginButton().tabIndex() < 0 || !login().loginButton().tabEnabled());
    runUntil(7000);
    ASSERT_TRUE(stepUntil([&] { return app->displayListRunning(); })) << login().errorText();
    runUntil(9500);
    EXPECT_EQ(data().currentScreen, GameConstants::TITLE_SCREEN);
    EXPECT_EQ(dialogs().ConnectionWidget().text(), "Not rook?");
}

// On a touch screen the fields are tapped, with a finger (not the mouse's id 0), while the
// loading screen still waits behind the dialog for the login.
TEST_F(LoginFlowRun, FingerTapsOnTheFieldsMoveTheFocusWhileTheLoadingScreenWaitsBehind) {
    start();
    runUntil(3000);
    ASSERT_EQ(settledFocus(), &login().usernameField());
    // Taps the middle of the target. Began and Ended each get a frame of their own, as with a real
    // finger that rests for a moment.
    const auto tap = [&](const engine::DisplayObject& target, int finger) {
        const engine::Rect r = target.bounds(nullptr);
        const engine::Point at{r.x + r.width / 2, r.y + r.height / 2};
        platform->push(engine::PlatformEvent::touch(finger, engine::TouchPhase::Began, at));
        app->stepFrame();
        platform->push(engine::PlatformEvent::touch(finger, engine::TouchPhase::Ended, at));
        app->stepFrame();
    };
    // Each round starts with the focus on the username, so tapping the password first makes both
    // taps a real change of focus.
    for (const int finger : {0, 3}) {
        tap(login().passwordField(), finger);
        EXPECT_EQ(overlay->focus().focus(), &login().passwordField()) << "finger " << finger;
        tap(login().usernameField(), finger);
        EXPECT_EQ(overlay->focus().focus(), &login().usernameField()) << "finger " << finger;
    }
}

TEST_F(LoginFlowRun, EnterWithAnEmptyPasswordExplainsAndSendsNothing) {
    start();
    runUntil(3000);
    type("rook");
    // The first Enter only moves on to the password; the second one is the press that gets
    // refused.
    key(engine::Key::Enter);
    key(engine::Key::Enter);  // the password is still empty
    EXPECT_EQ(login().errorText(), "Username and Password fields must not be empty.");
    EXPECT_TRUE(login().enabled());
    // Goes past the end of loading, where the automatic login must not start with the password
    // missing.
    runUntil(9000);
    EXPECT_FALSE(LMSession::GetSessionObject().IsLoggedIn());
    EXPECT_FALSE(app->displayListRunning());
    EXPECT_FALSE(dialogs().store().has("username")) << "nothing is remembered from a refused press";
}

// A second device logs in to the same account.
class SecondDevice {
  public:
    // The client is kept beside the session because logIn() has to poll it. This session uses the
    // real clock and drops its diagnostics.
    explicit SecondDevice(const std::string& baseUrl)
        : http_(std::make_shared<engine::HttpClient>()),
          session_(LumoraSessionImpl::Environment{
              http_,
              [] {
                  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                      .count();
              },
              [](const std::string&) {}, nullptr}) {
        session_.Initialize(DeploymentSettings::DEFAULT_GAME_ID, DeploymentSettings::DEFAULT_GAME_KEY,
                            "Android", baseUrl);
    }
    // Blocks until one of the callbacks has run or ten seconds of real time have passed. A failure
    // and a timeout both return false.
    bool logIn(const std::string& name, const std::string& password) {
        bool done = false, ok = false;
        session_.LogIn(
            name, password, false, [&](const LMGameStatus&, const LMLogin&) { done = ok = true; },
            [&](const LMErrorEvent&) { done = true; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            // No app drives this client, so without the poll here the reply would never be
            // handled.
            http_->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        http_->closeIdleConnections();
        return ok;
    }

  private:
    // Must stay declared before session_, whose initialiser uses it: members are built in the
    // order of declaration.
    std::shared_ptr<engine::HttpClient> http_;
    LumoraSessionImpl session_;
};

TEST_F(LoginFlowRun, ALoginOnAnotherDeviceLeavesOnlyBackToMain) {
    loggedInAs("rook");
    SecondDevice other(server->baseUrl());
    ASSERT_TRUE(other.logIn("rook", "secret-pw"));
    // The game learns of the other login only when it next asks the server for something, so a
    // score is submitted to provoke the refusal.
    LMSession::GetSessionObject().HighScores().SubmitScore(12);  // the game's next request
    auto& message = dialogs().MessageDialog();
    ASSERT_TRUE(stepUntil([&] { return onOverlay(*message.MC()); }));
    EXPECT_EQ(message.Message(), NimbrelMobile::LOGGED_OUT_ELSEWHERE);
    // The refusal leaves nothing to retry, so the button is dimmed and a press on it is not taken.
    EXPECT_FALSE(message.tryAgainButton().enabled());
    EXPECT_DOUBLE_EQ(message.tryAgainButton().alpha(), 0.3);
    EXPECT_FALSE(message.tryAgainButton().press());
    EXPECT_FALSE(app->displayListRunning());
    message.backToMainButton().press();
    ASSERT_TRUE(onOverlay(*login().MC()));
    // Going back to the login keeps the name in the field.
    EXPECT_EQ(login().Username(), "rook");
    EXPECT_FALSE(onOverlay(*message.MC()));
}

TEST_F(LoginFlowRun, FailuresOneAfterAnotherWhilePlayingShowOneMessage) {
    loggedInAs("rook");
    // The same order as in TearDown(): idle connections first, then the server, so the next
    // request finds nobody to talk to.
    LMSession::CloseIdleConnections();
    server.reset();
    auto& session = LMSession::GetSessionObject();
    session.HighScores().SubmitScore(3);
    session.HighScores().SubmitScore(4);  // waits behind the first
    auto& message = dialogs().MessageDialog();
    ASSERT_TRUE(stepUntil([&] { return onOverlay(*message.MC()); }));
    // Counts the dims by type and the message by identity among the overlay's children. A second
    // failure that stacked another dim or added the message again would raise a number above 1.
    const auto count = [&] {
        int dims = 0, messages = 0;
        for (int i = 0; i < overlay->root().numChildren(); ++i) {
            const auto* child = overlay->root().childAt(i);
            dims += dynamic_cast<const engine::DimRect*>(child) != nullptr;
            messages += child == message.MC().get();
        }
        return std::pair{dims, messages};
    };
    EXPECT_EQ(count(), (std::pair{1, 1}));
    for (int attempt = 0; attempt < 2; ++attempt) {
        message.tryAgainButton().press();  // fails again: the hook reports it again
        // The button is disabled while the retry runs, so its being enabled again marks the moment
        // the new failure has been reported.
        ASSERT_TRUE(stepUntil([&] { return message.tryAgainButton().enabled(); }));
        EXPECT_EQ(count(), (std::pair{1, 1})) << attempt;
        EXPECT_EQ(message.Message(), NimbrelMobile::connectionProblemText());
    }
    // Failed requests stay queued through both retries, so a later attempt can still deliver the
    // scores.
    EXPECT_TRUE(session.HasQueuedRequests());
    EXPECT_FALSE(app->displayListRunning());
}

}  // namespace
}  // namespace nimbrel::testing

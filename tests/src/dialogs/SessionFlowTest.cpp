// After the login: "Not You", the connection message, "Try Again" and "Back to Main".
#include <gtest/gtest.h>

#include "dialogs/LoginFlowFixture.h"
#include "server/Store.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/screens/TitleScreen.h"

namespace nimbrel::testing {
namespace {

// Follows a logged-in player through "Not You", connection failures, pausing and the way back to
// the login dialog. Every test logs in through loggedInAs() first. Failures are either injected
// with onAPIFail(), which leaves the server running and the request queue empty, or made real by
// stopping the server, which leaves a request to retry. deactivate() and activate() only queue
// their events, so frames must be stepped afterwards. liveSessions() reads the server's own
// database, which shows logins and logouts as the server saw them.
class SessionFlow : public LoginFlowFixture {
  protected:
    void deactivate() { platform->push(engine::PlatformEvent::of(engine::PlatformEvent::Kind::Deactivate)); }
    void activate() { platform->push(engine::PlatformEvent::of(engine::PlatformEvent::Kind::Activate)); }
    // A finger on the title's Play button (the stage fills the 1024 × 768 screen here).
    void tapPlay() {
        const HoverButton& play = mobile->game().titleScreen()->playButton();
        const auto r = play.bounds(nullptr);
        // Four units inside the left edge, at half the height.
        const engine::Point at{r.x + 4, r.y + r.height / 2};  // its left edge
        platform->push(engine::PlatformEvent::touch(1, engine::TouchPhase::Began, at));
        platform->push(engine::PlatformEvent::touch(1, engine::TouchPhase::Ended, at));
        // Both touch events were queued before any frame; three frames let the tap arrive and the
        // screen change.
        for (int i = 0; i < 3; ++i)
            app->stepFrame();
    }
    // Opens the database afresh for each count, beside the running server.
    std::int64_t liveSessions() const {
        const auto db =
            server::Store::open((dir / "research.sqlite").string(), server::Store::Mode::MustExist);
        return db->read([](server::Connection& c) {
            auto& q = c.query("SELECT COUNT(*) FROM sessions WHERE state='live'");
            // COUNT gives exactly one row even when no session is live, so one step is enough. The
            // value is copied out before the query is reset.
            q.step();
            const auto n = q.integer(0);
            q.reset();
            return n;
        });
    }
};

TEST_F(SessionFlow, NotYouForgetsTheLoginAndShowsAnEmptyDialog) {
    loggedInAs("rook");
    dialogs().ConnectionWidget().button().press();
    EXPECT_EQ(dialogs().store().getString("username"), "");
    EXPECT_FALSE(keyring.contains("password"));
    EXPECT_FALSE(app->displayListRunning());
    EXPECT_FALSE(onOverlay(*dialogs().ConnectionWidget().MC()));
    ASSERT_TRUE(onOverlay(*login().MC()));
    // Loading is long over, so the dialog shows at once instead of waiting for a percentage.
    EXPECT_TRUE(login().MC()->visible());
    EXPECT_EQ(login().Username(), "");
    EXPECT_EQ(login().Password(), "");
    EXPECT_EQ(settledFocus(), &login().usernameField());
    EXPECT_FALSE(LMSession::GetSessionObject().IsLoggedIn());
    // Failures are no longer watched while the login dialog is up.
    mobile->onAPIFail(500);
    EXPECT_FALSE(onOverlay(*dialogs().MessageDialog().MC()));
    // And the next start shows the empty dialog too.
    restart();
    // The new program reads the store and the vault again, so empty fields here mean the login was
    // forgotten there and not just cleared on screen.
    EXPECT_EQ(login().Username(), "");
    EXPECT_EQ(login().Password(), "");
}

TEST_F(SessionFlow, AfterNotYouComingBackLogsNobodyInAndNothingBehindTheDialogTakesATouch) {
    loggedInAs("rook");
    dialogs().ConnectionWidget().button().press();
    // The logout is itself a queued request. An empty queue and another half second give it time
    // to reach the server before the sessions are counted.
    ASSERT_TRUE(stepUntil([&] { return !LMSession::GetSessionObject().HasQueuedRequests(); }));
    runUntil(app->clock().nowMs() + 500);
    // This zero is the baseline: with no live session now, one found after the pause could only
    // come from a new login.
    ASSERT_EQ(liveSessions(), 0) << "the logout reached the server";
    deactivate();
    runUntil(app->clock().nowMs() + 500);
    activate();
    // Two seconds leave room for an unwanted login on return to reach the database.
    runUntil(app->clock().nowMs() + 2000);
    EXPECT_EQ(liveSessions(), 0) << "no login with the previous player's name and password";
    EXPECT_FALSE(LMSession::GetSessionObject().IsLoggedIn());
    EXPECT_FALSE(app->displayListRunning());
    ASSERT_TRUE(onOverlay(*login().MC()));
    // The title is still there behind the dialog, so the tap lands where its Play button is.
    tapPlay();
    EXPECT_NE(data().currentScreen, GameConstants::GAME_SCREEN) << "a game started behind the dialog";
}

TEST_F(SessionFlow, TheTitlesPlayButtonTakesATouchOnceLoggedIn) {
    // The other side of the test above: the same tap starts a game when no dialog is up.
    loggedInAs("rook");
    // Shows that tapPlay() really hits the button; if it missed, the check in the test above would
    // pass for the wrong reason.
    tapPlay();
    EXPECT_EQ(data().currentScreen, GameConstants::GAME_SCREEN);
}

TEST_F(SessionFlow, AfterBackToMainAndANewLoginTheWidgetIsOnTheTitleAsAfterTheFirst) {
    loggedInAs("rook");
    // Holds the widget's display object across the logout, so the checks at the end look at the
    // same one that the game hid.
    const auto widget = dialogs().ConnectionWidget().MC();
    EXPECT_TRUE(widget->visible());
    tapPlay();  // the widget is hidden in the game
    ASSERT_EQ(data().currentScreen, GameConstants::GAME_SCREEN);
    EXPECT_FALSE(widget->visible());
    // The failure is only reported, not real: the server still runs, so the second login can
    // succeed.
    mobile->onAPIFail(500);
    dialogs().MessageDialog().backToMainButton().press();
    ASSERT_TRUE(onOverlay(*login().MC()));
    login().SetTexts("rook", "secret-pw");
    login().ClickLoginButton(false);
    ASSERT_TRUE(stepUntil([&] { return app->displayListRunning(); })) << login().errorText();
    // The player left from the game screen, yet the new login leads to the title, where the widget
    // has to be made visible again.
    EXPECT_EQ(data().currentScreen, GameConstants::TITLE_SCREEN);
    EXPECT_TRUE(onOverlay(*widget));
    EXPECT_TRUE(widget->visible());
    EXPECT_EQ(dialogs().ConnectionWidget().text(), "Not rook?");
}

TEST_F(SessionFlow, ASilentReLoginTakesTheConnectionMessageAwayWithTheDim) {
    loggedInAs("rook");
    mobile->onAPIFail(500);
    ASSERT_TRUE(onOverlay(*dialogs().MessageDialog().MC()));
    deactivate();
    // Gives the deactivation a frame of its own before the activation follows.
    app->stepFrame();
    activate();
    // Coming back logs in again with the remembered name and password; nobody presses a button.
    ASSERT_TRUE(stepUntil([&] { return app->displayListRunning(); }));
    EXPECT_FALSE(onOverlay(*dialogs().MessageDialog().MC()));
    // A dim left behind would go on covering the running game.
    EXPECT_EQ(mobile->dimOverlay(), nullptr);
}

TEST_F(SessionFlow, FailuresInPlayShowOneMessageAnd403AllowsOnlyBackToMain) {
    struct Case {
        int status;
        std::string text;
        bool tryAgain;
    };
    const Case cases[] = {
        {500, NimbrelMobile::connectionProblemText(), true},
        {403, std::string(NimbrelMobile::LOGGED_OUT_ELSEWHERE), false},
    };
    loggedInAs("rook");
    auto& message = dialogs().MessageDialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        mobile->onAPIFail(c.status);
        // Sends the other status while the message is up: a 403 after the 500, then a 500 after
        // the 403. The first failure decides both the text and whether "Try Again" is offered.
        mobile->onAPIFail(c.status == 403 ? 500 : 403);  // a second failure changes nothing
        EXPECT_FALSE(app->displayListRunning());
        ASSERT_TRUE(onOverlay(*message.MC()));
        EXPECT_EQ(message.Message(), c.text);
        EXPECT_EQ(message.tryAgainButton().enabled(), c.tryAgain);
        EXPECT_DOUBLE_EQ(message.tryAgainButton().alpha(), c.tryAgain ? 1.0 : 0.3);
        EXPECT_EQ(message.hasTryAgainHandler(), c.tryAgain);
        EXPECT_TRUE(message.backToMainButton().enabled());
        const auto size = overlay->size();
        // On a screen 768 high this is 384 - 60 = 324.
        EXPECT_DOUBLE_EQ(message.MC()->y(), size.height / 2.0 - 60);
        // Nothing is queued: "Try Again" (or, for 403, nothing) puts the message away.
        if (c.tryAgain) {
            message.tryAgainButton().press();
            EXPECT_FALSE(onOverlay(*message.MC()));
        } else {
            EXPECT_FALSE(message.tryAgainButton().press());
            // The disabled button takes no press, so the handler is called directly to show that
            // it, too, removes the message.
            mobile->OnMsgBoxTryAgain();
            EXPECT_FALSE(onOverlay(*message.MC()));
        }
    }
}

TEST_F(SessionFlow, BackToMainLogsOutAndShowsTheLoginDialog) {
    loggedInAs("rook");
    mobile->onAPIFail(500);
    dialogs().MessageDialog().backToMainButton().press();
    EXPECT_FALSE(onOverlay(*dialogs().MessageDialog().MC()));
    ASSERT_TRUE(onOverlay(*login().MC()));
    // Unlike "Not You", going back to the main screen keeps the name for the next login.
    EXPECT_EQ(login().Username(), "rook");
    EXPECT_FALSE(LMSession::GetSessionObject().IsLoggedIn());
    EXPECT_FALSE(app->displayListRunning());
    EXPECT_EQ(data().currentScreen, GameConstants::TITLE_SCREEN);
}

TEST_F(SessionFlow, TryAgainKeepsBothButtonsDisabledWhileTheRetryRunsAndItsFailureKeepsTheMessage) {
    loggedInAs("rook");
    LMSession::CloseIdleConnections();
    server.reset();
    auto& session = LMSession::GetSessionObject();
    // A real request has to fail here so that it stays queued. After a mere onAPIFail() the queue
    // would be empty and "Try Again" would just close the message.
    session.GameStatus();
    auto& message = dialogs().MessageDialog();
    ASSERT_TRUE(stepUntil([&] { return onOverlay(*message.MC()); }));
    EXPECT_EQ(message.Message(), NimbrelMobile::connectionProblemText());
    ASSERT_TRUE(session.HasQueuedRequests());
    message.tryAgainButton().press();
    // Checked before any frame is stepped, so the retry's failure has not been reported yet. The
    // handlers are taken away along with the buttons, which rules out a second retry or a logout
    // in the middle of this one.
    EXPECT_FALSE(message.tryAgainButton().enabled());
    EXPECT_FALSE(message.backToMainButton().enabled());
    EXPECT_FALSE(message.hasTryAgainHandler());
    EXPECT_FALSE(message.hasBackToMainHandler());
    // The failed retry gives back both buttons and both handlers on the message that is still up,
    // and the game stays halted.
    ASSERT_TRUE(stepUntil([&] { return message.tryAgainButton().enabled(); }));
    EXPECT_TRUE(message.backToMainButton().enabled());
    EXPECT_TRUE(message.hasTryAgainHandler());
    EXPECT_TRUE(message.hasBackToMainHandler());
    EXPECT_TRUE(onOverlay(*message.MC()));
    EXPECT_FALSE(app->displayListRunning());
}

}  // namespace
}  // namespace nimbrel::testing

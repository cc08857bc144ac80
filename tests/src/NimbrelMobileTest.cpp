/*
 * Runs the program's top object, `NimbrelMobile`, against a real research server on loopback and
 * checks start-up, login and what happens when the application goes to the background and returns.
 * The first fixture starts the server, attaches the session to the application and creates the
 * program. The second adds helpers for the deactivate and activate events and for password logins.
 * Tests advance by stepping frames, since loading and login finish only as frames go by, and then
 * look at the shared game data, the sound manager and the screens.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/gfx/SdlRenderer.h"
#include "server/EmbeddedServer.h"
#include "src/GameConstants.h"
#include "src/Lumora/Dialogs/LMDialogs.h"
#include "src/Lumora/LMSession.h"
#include "src/NimbrelMobile.h"
#include "src/screens/InGame.h"
#include "src/screens/TitleScreen.h"
#include "support/ShellFixture.h"
#include "support/TestServer.h"

namespace nimbrel {
namespace {

using GC = GameConstants;

// The whole start-up against a research server on loopback, headless.
class StartUpFixture : public testing::ShellFixture {
  protected:
    // Unique by process and by test, because the server's files and the player's settings are both
    // kept here and must not carry over from one test to another.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("nimbrel-startup-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<server::EmbeddedServer> server;
    std::unique_ptr<NimbrelMobile> mobile;

    // The directory is emptied before the server starts, as a run that was cut short may have left
    // one behind. The session is attached after the base set-up, since it accepts only the current
    // context's application.
    void SetUp() override {
        ShellFixture::SetUp();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto started = testing::startTestServer(dir);
        ASSERT_TRUE(started) << started.error();
        server = std::move(started.value());
        LMSession::Attach(*app, 10000);
    }
    // The program goes first, while the session and server it uses still exist. Idle connections
    // are closed before the server they lead to is destroyed, and the directory is removed when
    // nothing uses it any more.
    void TearDown() override {
        mobile.reset();
        LMSession::CloseIdleConnections();
        server.reset();
        ShellFixture::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Takes the address from the running server, so `SetUp` must have succeeded. The program
    // shares the fixture's context, overlay and sounds, which is how the tests can observe it.
    void start() {
        DeploymentSettings d;
        d.serverUrl = server->baseUrl();
        mobile = std::make_unique<NimbrelMobile>(
            NimbrelMobile::Services{*context, *overlay, audio.get(), *sounds, dir, d});
    }
    // Starts with the login dialog filled in, as a returning player's is, so the login button
    // is pressed when loading completes; the embedded server enrolls a new name.
    void startFilled(const std::string& name = "rook", const std::string& password = "secret-pw") {
        start();
        // Comes after `start`, because `GetDialogs` throws while no dialogs are attached.
        LMDialogs::GetDialogs().LoginDialog().SetTexts(name, password);
    }
};

TEST_F(StartUpFixture, LoadsHaltedLogsInAtTheFirst100AndShowsTheTitle) {
    startFilled();
    // The display list is halted from the start, yet loading goes on: `runUntil` still advances
    // the stages that lead up to the login.
    EXPECT_FALSE(app->displayListRunning());
    EXPECT_TRUE(std::filesystem::exists(dir / "ravenHighScore.json"));  // first run written
    // 6980 is a little over one frame before the last atlas, so this proves that login does not
    // begin early.
    runUntil(6980);  // the last atlas, and with it the first 100 %, comes at 7000 ms
    EXPECT_FALSE(app->displayListRunning());
    EXPECT_FALSE(mobile->loginStarted());
    runUntil(9000);
    EXPECT_TRUE(mobile->loginStarted());
    EXPECT_TRUE(app->displayListRunning());
    ASSERT_NE(mobile->game().titleScreen(), nullptr);
    EXPECT_TRUE(mobile->game().titleScreen()->visible());
    EXPECT_EQ(data().currentScreen, GC::TITLE_SCREEN);

    // Draws the stage into memory and samples one pixel. The flags above could all be right with
    // nothing drawn; a sum of the three channels above 60 rules out a black picture.
    engine::OffscreenRenderer r(1024, 768);
    app->stage().draw(r);
    const auto px = r.snapshot().pixel(300, 300);
    EXPECT_GT(px.r + px.g + px.b, 60) << "the title screen is not drawn";
}

}  // namespace
}  // namespace nimbrel

namespace nimbrel {
namespace {

// Start-up plus the events a platform sends when the application leaves and regains the
// foreground.
class LifecycleFixture : public StartUpFixture {
  protected:
    // Runs past the end of loading and login. A running display list is the sign that the login is
    // over, as it stays halted until then.
    void loggedIn() {
        startFilled();
        runUntil(9000);
        ASSERT_TRUE(app->displayListRunning());
    }
    void deactivate() {
        platform->push(engine::PlatformEvent::of(engine::PlatformEvent::Kind::Deactivate));
        app->stepFrame();
    }
    void activate() {
        platform->push(engine::PlatformEvent::of(engine::PlatformEvent::Kind::Activate));
        app->stepFrame();
    }
    // A password login through the session, as the login dialog makes it.
    LMLogin passwordLogin(const std::string& name) {
        std::optional<LMLogin> result;
        auto& session = LMSession::GetSessionObject();
        session.LogIn(
            name, "secret-pw", false, [&](const LMGameStatus&, const LMLogin& l) { result = l; },
            [&](const LMErrorEvent& e) { ADD_FAILURE() << "login failed: " << e.toString(); });
        for (int i = 0; i < 300 && !result; ++i)
            app->stepFrame();
        EXPECT_TRUE(result);
        return result.value_or(LMLogin{});
    }
};

TEST_F(LifecycleFixture, GoingAwayDuringLoadingSilencesTheLoadingScreenUntilItComesBack) {
    start();
    // 2000 ms is well before the first 100 %, so the loading screen is still the one making sound.
    runUntil(2000);
    deactivate();
    EXPECT_EQ(mobile->preloader().soundVolume(), 0);
    activate();
    EXPECT_EQ(mobile->preloader().soundVolume(), 1);
    // With the music off it stays silent.
    data().isMusicOn = false;
    deactivate();
    activate();
    EXPECT_EQ(mobile->preloader().soundVolume(), 0);
}

TEST_F(LifecycleFixture, GoingAwayDuringAGamePausesItAndComingBackRestartsTheMusic) {
    loggedIn();
    // Screen and state are set by hand, without starting a game, so only the reaction to the event
    // is tested.
    data().currentScreen = GameConstants::GAME_SCREEN;
    data().gameState = GameConstants::TUTORIAL;
    deactivate();
    EXPECT_EQ(data().currentScreen, GameConstants::PAUSE_SCREEN);
    EXPECT_EQ(data().gameState, GameConstants::PAUSE);
    EXPECT_EQ(data().previousGameState, GameConstants::TUTORIAL);
    EXPECT_TRUE(SoundManager::getInstance().isSoundPaused("BackGroundSound"));
    activate();
    EXPECT_FALSE(SoundManager::getInstance().isSoundPaused("BackGroundSound"));
    // A position under 100 ms tells a restart from a resume, which would go on from where the
    // music was paused.
    EXPECT_LT(SoundManager::getInstance().getSoundPosition("BackGroundSound"), 100);
    EXPECT_EQ(data().currentScreen, GameConstants::PAUSE_SCREEN);  // still paused
    // Other screens are left as they are.
    data().currentScreen = GameConstants::OPTIONS_SCREEN;
    deactivate();
    EXPECT_EQ(data().currentScreen, GameConstants::OPTIONS_SCREEN);
}

TEST_F(LifecycleFixture, ComingBackWithoutAPasswordLoginLogsNothingIn) {
    loggedIn();  // anonymous
    // Saved before going away and compared after 60 frames, which gives an unwanted login time to
    // show its effect.
    const auto state = data().gameState;
    const auto screen = data().currentScreen;
    deactivate();
    activate();
    for (int i = 0; i < 60; ++i)
        app->stepFrame();
    EXPECT_EQ(data().gameState, state);
    EXPECT_EQ(data().currentScreen, screen);
    EXPECT_FALSE(mobile->game().inGame()->looping());
}

TEST_F(LifecycleFixture, SilentReLoginThatIsNotContinuedAbandonsTheGameUnlessOnGameOver) {
    loggedIn();
    passwordLogin("robin");
    // Another device's identity: the server cannot continue this device's session.
    auto& session = LMSession::GetSessionObject();
    session.SetUniversalID("another-device");
    data().currentScreen = GameConstants::GAME_OVER_SCREEN;
    deactivate();
    activate();
    // Nothing is expected to change here, so the wait has to run its full length. The loop further
    // down waits for a change and can stop as soon as it comes.
    for (int i = 0; i < 120; ++i)
        app->stepFrame();
    EXPECT_EQ(data().currentScreen, GameConstants::GAME_OVER_SCREEN);  // the game-over screen stays

    data().currentScreen = GameConstants::GAME_SCREEN;
    session.SetUniversalID("yet-another-device");
    deactivate();
    // With the display list halted beforehand, finding it running afterwards proves that
    // abandoning the game starts it again.
    app->stopDisplayList();  // as a failure dialog would
    activate();
    for (int i = 0; i < 120 && data().currentScreen != GameConstants::TITLE_SCREEN; ++i)
        app->stepFrame();
    EXPECT_TRUE(app->displayListRunning());
    EXPECT_EQ(data().currentScreen, GameConstants::TITLE_SCREEN);
    EXPECT_FALSE(mobile->game().inGame()->visible());
    EXPECT_FALSE(mobile->game().inGame()->looping());
}

TEST_F(LifecycleFixture, AContinuedReLoginKeepsTheGame) {
    loggedIn();
    const LMLogin first = passwordLogin("wren");
    // Hands the session the identity that the server returned at login, so the silent login is
    // recognised as the same device. This is the one difference from the previous test that lets
    // the session continue.
    LMSession::GetSessionObject().SetUniversalID(first.UniversalID());
    data().currentScreen = GameConstants::GAME_SCREEN;
    deactivate();
    activate();
    for (int i = 0; i < 120; ++i)
        app->stepFrame();
    // The pause comes from `deactivate`, not from the login. An abandoned game would have ended on
    // the title screen instead.
    EXPECT_EQ(data().currentScreen, GameConstants::PAUSE_SCREEN);
    EXPECT_FALSE(mobile->game().inGame()->looping());
}

}  // namespace
}  // namespace nimbrel

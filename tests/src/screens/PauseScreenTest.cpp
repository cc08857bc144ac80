/*
 * Checks the pause screen by tapping its buttons and reading back the game state, the stored
 * settings, the sounds played and the screen changes requested. The fixture puts a PauseScreen on
 * the stage, backed by a settings store in a temporary directory, and collects the parameters of
 * CHANGE_SCREEN events in requests. Pausing takes two steps: the tap changes the state and swaps
 * the pause button for the play button, and the panel appears once performPause makes the calls of
 * the game loop. Tests that tap a panel button therefore call performPause first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/LocalStore.h"
#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/PlayerSettings.h"
#include "src/events/NavigationEvent.h"
#include "src/screens/PauseScreen.h"

namespace nimbrel::testing {
namespace {

using GC = GameConstants;

class PausePanel : public DisplayFixture {
  protected:
    std::filesystem::path dir;
    // Declared in order of construction: the settings are built on the store and the screen on the
    // settings.
    std::unique_ptr<engine::LocalStore> store;
    std::unique_ptr<PlayerSettings> settings;
    std::shared_ptr<PauseScreen> screen;
    std::vector<NavigationEvent::Params> requests;

    void SetUp() override {
        DisplayFixture::SetUp();
        // The test's name in the path keeps tests of this suite apart when they run in parallel.
        // Clearing the directory removes what an aborted run left, so load() finds no stored
        // values.
        dir =
            std::filesystem::temp_directory_path() /
            ("nimbrel-pause-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = std::make_unique<engine::LocalStore>(dir, std::string(PlayerSettings::STORE_NAME));
        settings = std::make_unique<PlayerSettings>(*store, data());
        settings->load();
        screen = std::make_shared<PauseScreen>(*context, *settings);
        screen->setName("Pause Screen");
        app->stage().addChild(screen);
        // Listening on the stage means that a request counts only if it gets as far as the stage.
        app->stage().addEventListener(NavigationEvent::CHANGE_SCREEN, [this](engine::Event& e) {
            requests.push_back(e.as<NavigationEvent>()->params());
        });
        data().gameState = GC::FLYING;
        data().currentScreen = GC::GAME_SCREEN;
    }
    void TearDown() override {
        // The store is gone before its directory is deleted, and the base tears down last because
        // app and context belong to it.
        screen.reset();
        settings.reset();
        store.reset();
        std::filesystem::remove_all(dir);
        DisplayFixture::TearDown();
    }
    // Not the opposite of panelHidden: with only some of the five parts visible, both return
    // false. The pause and play buttons are left out because they are swapped separately from the
    // panel.
    bool panelShown() const {
        return screen->background().visible() && screen->menuButton().visible() &&
               screen->restartButton().visible() && screen->musicToggle().visible() &&
               screen->sfxToggle().visible();
    }
    bool panelHidden() const {
        return !screen->background().visible() && !screen->menuButton().visible() &&
               !screen->restartButton().visible() && !screen->musicToggle().visible() &&
               !screen->sfxToggle().visible();
    }
    // What the gameplay loop does on the frame after a pause request.
    void performPause() {
        // btnReset sets the toggles from the settings before show() reveals them, so the panel
        // opens with toggles that match.
        screen->btnReset();
        screen->showResume();
        screen->show();
    }
    // With a start position of 0, rfind can match only at index 0, so this tests the prefix
    // without searching the rest.
    static bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
};

TEST_F(PausePanel, DuringPlayOnlyThePauseButtonShows) {
    EXPECT_TRUE(panelHidden());
    EXPECT_TRUE(screen->pauseButton().visible());
    EXPECT_FALSE(screen->playButton().visible());
}

TEST_F(PausePanel, PauseTakesEffectOnTheLoopsFrameAndPlayResumesAtOnce) {
    // TUTORIAL differs from the FLYING set in SetUp, which proves that previousGameState is taken
    // from the state at the tap.
    data().gameState = GC::TUTORIAL;
    tap(screen->pauseButton());
    EXPECT_EQ(data().previousGameState, GC::TUTORIAL);
    EXPECT_EQ(data().gameState, GC::PAUSE);
    EXPECT_EQ(data().currentScreen, GC::PAUSE_SCREEN);
    EXPECT_TRUE(screen->playButton().visible());
    EXPECT_FALSE(screen->pauseButton().visible());
    EXPECT_TRUE(panelHidden());  // the loop shows it
    EXPECT_TRUE(requests.empty());

    performPause();
    // Records the state at the moment the request is dispatched, because a listener that resumes
    // the game must already find RESUME there.
    std::uint32_t stateWhenRequested = 0;
    app->stage().addEventListener(NavigationEvent::CHANGE_SCREEN,
                                  [&](engine::Event&) { stateWhenRequested = data().gameState; });
    // An unchanged frame count shows that resuming is complete within the tap, while the panel of
    // a pause waits for the loop.
    const long frame = app->frameCount();
    tap(screen->playButton());
    EXPECT_EQ(app->frameCount(), frame);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id, GC::RESUME_GAME);
    EXPECT_EQ(stateWhenRequested, GC::RESUME);
    EXPECT_EQ(data().currentScreen, GC::GAME_SCREEN);
    EXPECT_TRUE(screen->pauseButton().visible());
    EXPECT_FALSE(screen->playButton().visible());
    EXPECT_TRUE(panelHidden());
}

TEST_F(PausePanel, EveryPressClicksAndTheMenuButtonWithItsOwnSound) {
    struct Case {
        const char* what;
        // The table's lambdas spell out their return type to pass a reference to the base class; a
        // deduced type would be a copy.
        std::function<engine::DisplayObject&()> button;
        const char* sound;
    };
    // Music is listed twice so that both switching it off and switching it on must click.
    const std::vector<Case> table = {
        {"pause", [&]() -> engine::DisplayObject& { return screen->pauseButton(); }, "BtnPress"},
        {"music", [&]() -> engine::DisplayObject& { return screen->musicToggle(); }, "BtnPress"},
        {"music", [&]() -> engine::DisplayObject& { return screen->musicToggle(); }, "BtnPress"},
        {"play", [&]() -> engine::DisplayObject& { return screen->playButton(); }, "BtnPress"},
        {"restart", [&]() -> engine::DisplayObject& { return screen->restartButton(); }, "BtnPress"},
        {"menu", [&]() -> engine::DisplayObject& { return screen->menuButton(); }, "Hit"},
    };
    for (const Case& c : table) {
        // Each press on a fresh pause: panel shown, the pause screen visible.
        screen->setVisible(true);
        // The pause row is tapped during play, without a panel. The play row also needs the PAUSE
        // state, which the end of the previous pass replaced with FLYING.
        if (std::string(c.what) != "pause" && std::string(c.what) != "play") performPause();
        if (std::string(c.what) == "play") {
            data().gameState = GC::PAUSE;
            performPause();
        }
        // Cleared after the panel is up, so that only sounds caused by the tap are counted.
        soundCalls.clear();
        tap(c.button());
        std::vector<std::string> clicks;
        for (const auto& name : played())
            if (startsWith(name, "BtnPress") || startsWith(name, "Hit")) clicks.push_back(name);
        ASSERT_EQ(clicks.size(), 1u) << c.what;
        EXPECT_TRUE(startsWith(clicks[0], c.sound)) << c.what << ": " << clicks[0];
        // The name must end in a digit from 1 to 3: BtnPress2 passes, BtnPress4 fails.
        const char last = clicks[0].back();
        EXPECT_TRUE(last >= '1' && last <= '3') << clicks[0];
        // Brings back the look and state of play for the next row, whichever button was tapped.
        screen->hide();
        screen->showPause();
        data().gameState = GC::FLYING;
    }
}

TEST_F(PausePanel, NoClicksWithEffectsOffAndTurningThemOnClicks) {
    data().isSFXOn = false;
    performPause();
    tap(screen->restartButton());
    EXPECT_TRUE(played().empty());

    // The restart tap hid the whole screen, so it must be visible again before another button can
    // be tapped.
    screen->setVisible(true);
    performPause();
    ASSERT_FALSE(screen->sfxToggle().isOn());
    tap(screen->sfxToggle());
    EXPECT_TRUE(data().isSFXOn);
    EXPECT_TRUE(screen->sfxToggle().isOn());
    EXPECT_EQ(store->getBool("isSFXOn"), std::optional<bool>(true));
    // Nothing had been played before, so this one sound belongs to the tap that turned effects on:
    // the new setting already applies to its own click.
    EXPECT_EQ(played().size(), 1u);
}

TEST_F(PausePanel, TheMusicToggleStopsAndStartsTheMusicAndIsStored) {
    // The music has to be playing first, or the toggle would have nothing to stop.
    SoundManager::getInstance().playSound("BackGroundSound");
    performPause();
    tap(screen->musicToggle());
    EXPECT_FALSE(data().isMusicOn);
    EXPECT_FALSE(screen->musicToggle().isOn());
    EXPECT_FALSE(isPlaying("BackGroundSound"));
    // Remembered across a restart of the application: a new store reads the file.
    {
        // The first store is still open here, so the toggle must have written the file at once and
        // not when the store is destroyed.
        engine::LocalStore reread(dir, std::string(PlayerSettings::STORE_NAME));
        EXPECT_EQ(reread.getBool("isMusicOn"), std::optional<bool>(false));
    }
    tap(screen->musicToggle());
    EXPECT_TRUE(data().isMusicOn);
    EXPECT_TRUE(isPlaying("BackGroundSound"));
}

TEST_F(PausePanel, MenuAndRestartHideTheScreenAndLeaveWithoutTheGameOverFlag) {
    for (std::uint32_t id : {GC::TITLE_FROM_GAME, GC::RESTART_GAME}) {
        requests.clear();
        screen->setVisible(true);
        data().gameState = GC::PAUSE;
        performPause();
        // The casts give both branches of the conditional the same reference type.
        tap(id == GC::TITLE_FROM_GAME ? static_cast<engine::DisplayObject&>(screen->menuButton())
                                      : static_cast<engine::DisplayObject&>(screen->restartButton()));
        EXPECT_FALSE(screen->visible());
        EXPECT_EQ(data().gameState, GC::RESUME);
        // The parts are reset as well as the screen being hidden, so showing the screen again
        // gives the look of play, not an open panel.
        EXPECT_TRUE(panelHidden());
        EXPECT_TRUE(screen->pauseButton().visible());
        EXPECT_FALSE(screen->playButton().visible());
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].id, id);
        EXPECT_FALSE(requests[0].isGameOver);
    }
}

TEST_F(PausePanel, BtnResetShowsTheSettings) {
    // The two settings differ so that mixed-up toggles would be noticed.
    data().isMusicOn = false;
    data().isSFXOn = true;
    screen->btnReset();
    EXPECT_FALSE(screen->musicToggle().isOn());
    EXPECT_TRUE(screen->sfxToggle().isOn());
    screen->show();
    EXPECT_TRUE(panelShown());
}

}  // namespace
}  // namespace nimbrel::testing

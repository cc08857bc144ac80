/*
 * Drives a complete `Game` on a headless stage and checks how it loads, moves between screens,
 * answers the Back key and recovers from early or forced resets. The fixture builds the game on a
 * temporary settings store and counts sound starts, while a recording log collects the gameplay
 * records. Tests put the game on the stage, step simulated time until the screens exist, then send
 * navigation events or key presses. Results are read from the shared game data, the visibility of
 * the screens, the call lists they keep, and those counters and records. Navigation events are
 * sent from the title screen, so they need loading to have got that far.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/store/LocalStore.h"
#include "ingame/RecordingLogging.h"
#include "src/Game.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/PlayerSettings.h"
#include "src/screens/AboutScreen.h"
#include "src/screens/CreditScreen.h"
#include "src/screens/HighScores.h"
#include "src/screens/InGame.h"
#include "src/screens/OptionScreen.h"
#include "src/screens/TitleScreen.h"
#include "support/ShellFixture.h"

namespace nimbrel {
namespace {

using GC = GameConstants;

// Adds a game and its settings to the application, context and sound objects that the base fixture
// provides. The game is built in `SetUp` but not put on the stage, so each test decides when
// loading begins.
class GameFixture : public testing::ShellFixture {
  protected:
    std::shared_ptr<Game> game;
    // Counts play-start events of the background music. It runs on for the whole test, so tests
    // compare it with a value saved just before the step they check.
    int musicStarts = 0;
    int clicks = 0;
    // Gameplay records sent: the event number, then the data text if any.
    testing::RecordingLogging log;
    // Another name for the log's own list, so clearing `records` clears the log. It must be
    // declared after `log`, which it refers to.
    std::vector<std::string>& records = log.lines;
    // Carries the process id, so test processes running side by side do not share or delete each
    // other's settings.
    std::filesystem::path storeDir;
    std::unique_ptr<engine::LocalStore> store;
    std::unique_ptr<PlayerSettings> settings;

    // The base set-up comes first because the sound manager, `data()` and the context are used
    // right after it. Store, settings and game are then made in that order, each taking the one
    // before it by reference.
    void SetUp() override {
        ShellFixture::SetUp();
        SoundManager::getInstance().addEventListener(
            SoundManagerEvent::SOUND_ITEM_PLAY_START, [this](engine::Event& e) {
                const auto item = e.as<SoundManagerEvent>()->soundItem();
                if (item && item->name() == "BackGroundSound") ++musicStarts;
                if (item && item->name() == "BtnPress1") ++clicks;
            });
        storeDir =
            std::filesystem::temp_directory_path() / ("nimbrel-game-test-" + std::to_string(::getpid()));
        store = std::make_unique<engine::LocalStore>(storeDir, std::string(PlayerSettings::STORE_NAME));
        settings = std::make_unique<PlayerSettings>(*store, data());
        game = std::make_shared<Game>(*context, *overlay, *sounds, *settings);
    }
    // Releases things in the reverse order of `SetUp`: the game uses the settings and the settings
    // use the store. The directory goes after the store is closed, and the base fixture's objects
    // go last.
    void TearDown() override {
        game.reset();
        settings.reset();
        store.reset();
        std::filesystem::remove_all(storeDir);
        ShellFixture::TearDown();
    }
    // Brings the game to the point where a player sees the title. The last timed stage is due at
    // 7500 ms, so 9000 leaves room for the content file and the final 100 %. A failed assertion
    // here leaves this helper only; the calling test goes on.
    void loadFully() {
        app->stage().addChild(game);
        runUntil(9000);
        ASSERT_TRUE(game->handlesBackKey());
        game->startGame();
        data().currentScreen = GC::TITLE_SCREEN;
    }
    // Needs the screens to exist, since the event is dispatched from the title screen whichever
    // screen is current. `isGameOver` tells the game that the request comes from a game that has
    // already ended.
    void navigate(std::uint32_t id, bool isGameOver = false) {
        NavigationEvent e({id, isGameOver});
        game->titleScreen()->dispatchEvent(e);  // bubbles up to Game like a button's request
    }
    // The key press is only queued by `push`; the frame step is what delivers it to the game.
    void back() {
        platform->push(engine::PlatformEvent::keyDown(engine::Key::Back));
        app->stepFrame();
    }
};

// Pins both the order of the percentages and the time of each change, by sampling the value after
// every frame and noting it when it differs from the last one seen.
TEST_F(GameFixture, LoadsInTimedStagesWithTheGivenPercentages) {
    // Starts with the value before loading, so `seen` is one entry longer than `at`: `at[i]` is
    // the time at which `seen[i + 1]` appeared. For example, `at[0]` belongs to 20 and is due at
    // 1000 ms.
    std::vector<double> seen{data().loaderPercentage};
    std::vector<double> at;
    app->stage().addChild(game);
    while (app->clock().nowMs() < 9000 && app->stepFrame()) {
        if (data().loaderPercentage != seen.back()) {
            seen.push_back(data().loaderPercentage);
            at.push_back(app->clock().nowMs());
        }
    }
    // The sequence is not monotonic: it reaches 100 at 7000 ms, drops to 82 at 7500 ms and then
    // returns to 100. Code that waits for 100 therefore meets it twice. The last change has no
    // entry in `due`, so its time is not checked.
    EXPECT_EQ(seen, (std::vector<double>{10, 20, 35, 50, 63, 77, 85, 99, 100, 82, 100}));
    // Each stage lands on the first frame at or after its due time.
    const double due[] = {1000, 1500, 2000, 2500, 3000, 3500, 4000, 7000, 7500};
    for (std::size_t i = 0; i < std::size(due); ++i) {
        EXPECT_GE(at[i], due[i]) << i;
        // 17 ms is just over one frame at 60 frames per second (16.67 ms), so a stage that slips
        // by a whole frame fails.
        EXPECT_LT(at[i], due[i] + 17) << i;
    }
    EXPECT_EQ(game->currentAsset(), 7);
    EXPECT_TRUE(Assets::isLoaded("Layer4Image"));
    EXPECT_EQ(data().billboardImages.size(), 21u);
    EXPECT_EQ(data().billboardImages.front(), "billboad_poster14.png");
    EXPECT_EQ(data().tutorialTexts.size(), 27u);
    // Screens in their drawing order, all hidden until asked for.
    ASSERT_EQ(game->numChildren(), 6);
    EXPECT_EQ(game->childAt(0), game->titleScreen());
    EXPECT_EQ(game->childAt(5), game->aboutScreen());
    EXPECT_FALSE(game->inGame()->visible());
    EXPECT_FALSE(game->inGame()->touchable());
    // The music started when loading completed (music is on by default).
    EXPECT_EQ(musicStarts, 1);
    EXPECT_TRUE(SoundManager::getInstance().getSoundItem("BackGroundSound") != nullptr);
}

// Covers the gap in which the screens exist but the game does not yet accept navigation. A request
// made then leaves no record and no change of screen; it is dropped.
TEST_F(GameFixture, NavigationIsIgnoredUntilTheCreditsScreenExists) {
    app->stage().addChild(game);
    // Up to the turn that makes the screens; the content file is read on the next one.
    while (!game->titleScreen() && app->stepFrame()) {
    }
    ASSERT_NE(game->titleScreen(), nullptr);
    ASSERT_FALSE(game->handlesNavigation());
    navigate(GC::PLAY);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(data().currentScreen, GC::TITLE_SCREEN);
}

TEST_F(GameFixture, EachNavigationRequestDoesWhatItsRowSays) {
    loadFully();
    // Loading has already started the music once, so later checks count from here.
    const int music0 = musicStarts;

    navigate(GC::PLAY);
    EXPECT_EQ(data().currentScreen, GC::GAME_SCREEN);
    EXPECT_FALSE(game->titleScreen()->visible());
    EXPECT_TRUE(game->inGame()->visible() && game->inGame()->touchable());
    // A game starts with its start record (and, with the tutorial on, its first bubble's).
    const auto starts = [this] {
        // Counts start records by their prefix, because the version text after it is not fixed
        // here and a tutorial record may follow.
        return std::count_if(records.begin(), records.end(),
                             [](const std::string& r) { return r.rfind("1 Version=", 0) == 0; });
    };
    EXPECT_EQ(starts(), 1);
    EXPECT_TRUE(game->inGame()->looping());
    EXPECT_EQ(musicStarts, music0 + 1);

    records.clear();
    navigate(GC::RESTART_GAME);
    ASSERT_FALSE(records.empty());
    // Restarting a running game first closes it with an outcome record and then opens the new one,
    // so the closing record must be at index 0.
    EXPECT_EQ(records[0], "2 Outcome=Restart|Highscore=0");
    EXPECT_EQ(starts(), 1);
    records.clear();
    navigate(GC::RESTART_GAME, true);  // from the game-over panel: no second closing record
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].rfind("1 Version=", 0), 0u);
    // Three starts since `music0`: one for PLAY and one for each of the two restarts, with or
    // without the game-over flag.
    EXPECT_EQ(musicStarts, music0 + 3);

    records.clear();
    navigate(GC::RESUME_GAME);
    ASSERT_EQ(records.size(), 1u);
    // The resume record is an event number with no data text, so the line is just the number.
    EXPECT_EQ(records[0], "4");

    records.clear();
    navigate(GC::TITLE_FROM_GAME);
    EXPECT_EQ(records, (std::vector<std::string>{"2 Outcome=Quit|Highscore=0"}));
    EXPECT_FALSE(game->inGame()->looping());
    EXPECT_FALSE(game->inGame()->visible());
    EXPECT_EQ(data().currentScreen, GC::TITLE_SCREEN);
    EXPECT_TRUE(game->titleScreen()->visible() && game->titleScreen()->touchable());
    navigate(GC::PLAY);
    records.clear();
    // With the game-over flag the return to the title writes no record, but the loop must still be
    // stopped.
    navigate(GC::TITLE_FROM_GAME, true);
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(game->inGame()->looping());

    navigate(GC::OPTION);
    EXPECT_EQ(data().currentScreen, GC::OPTIONS_SCREEN);
    // The exact list matters: the screen is activated first and its buttons are reset after that.
    EXPECT_EQ(game->optionScreen()->calls(), (std::vector<std::string>{"activate", "btnReset"}));
    const int beforeCredit = musicStarts;
    navigate(GC::CREDIT);
    EXPECT_EQ(data().currentScreen, GC::CREDIT_SCREEN);
    EXPECT_TRUE(game->creditScreen()->visible());
    EXPECT_TRUE(game->optionScreen()->visible());  // stays beneath
    EXPECT_EQ(musicStarts, beforeCredit + 1);
    navigate(GC::OPTIONS_FROM_CREDIT);
    EXPECT_EQ(data().currentScreen, GC::OPTIONS_SCREEN);
    // Leaving a screen is checked through `touchable` here and in the next steps, since a screen
    // left touchable could still take input meant for the one now shown.
    EXPECT_FALSE(game->creditScreen()->touchable());
    navigate(GC::TITLE_FROM_OPTIONS);
    EXPECT_EQ(data().currentScreen, GC::TITLE_SCREEN);
    EXPECT_FALSE(game->optionScreen()->touchable());

    navigate(GC::ABOUT);
    EXPECT_EQ(data().currentScreen, GC::ABOUT_SCREEN);
    EXPECT_TRUE(game->aboutScreen()->visible());
    navigate(GC::TITLE_FROM_ABOUT);
    EXPECT_EQ(data().currentScreen, GC::TITLE_SCREEN);
    EXPECT_FALSE(game->aboutScreen()->touchable());

    navigate(GC::CHECK_HIGHSCORES);
    // Scores are calculated before the screen is activated. Unlike the other screens, this one
    // leaves `currentScreen` at the title.
    EXPECT_EQ(game->highScores()->calls(), (std::vector<std::string>{"calculateScores", "activate"}));
    EXPECT_EQ(data().currentScreen, GC::TITLE_SCREEN);

    const int beforeReset = musicStarts;
    navigate(GC::GAME_RESET);
    EXPECT_EQ(game->optionScreen()->calls().back(), "btnReset");
    EXPECT_EQ(musicStarts, beforeReset + 1);
}

// Both requests restart the music in the previous test; with the setting off, neither may add a
// start.
TEST_F(GameFixture, MusicRestartsOnlyWhenMusicIsOn) {
    loadFully();
    data().isMusicOn = false;
    const int before = musicStarts;
    navigate(GC::PLAY);
    navigate(GC::TITLE_FROM_GAME);
    EXPECT_EQ(musicStarts, before);
}

TEST_F(GameFixture, ConnectionWidgetShowsOnlyForRequestsThatGoToTheTitle) {
    loadFully();
    int shown = 0, hidden = 0;
    // The widget is a pair of callbacks, show first and hide second. Four requests that lead to
    // the title must call the first four times and the second not at all; the four others then
    // call the second.
    game->setConnectionWidget({[&] { ++shown; }, [&] { ++hidden; }});
    for (auto id : {GC::TITLE, GC::TITLE_FROM_GAME, GC::TITLE_FROM_ABOUT, GC::TITLE_FROM_OPTIONS})
        navigate(id);
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(hidden, 0);
    for (auto id : {GC::PLAY, GC::OPTION, GC::CHECK_HIGHSCORES, GC::RESUME_GAME})
        navigate(id);
    EXPECT_EQ(hidden, 4);
}

TEST_F(GameFixture, BackKeyActsByCurrentScreen) {
    loadFully();
    // One starting screen and the screen expected after a single Back press. The starting screen
    // is written straight into the data, so the rows do not depend on how a player would get
    // there.
    struct Row {
        std::uint32_t screen;
        std::uint32_t afterScreen;
    };
    const Row rows[] = {
        {GC::ABOUT_SCREEN, GC::TITLE_SCREEN},         {GC::CREDIT_SCREEN, GC::OPTIONS_SCREEN},
        {GC::OPTIONS_SCREEN, GC::TITLE_SCREEN},       {GC::PAUSE_SCREEN, GC::TITLE_SCREEN},
        {GC::GAME_OVER_SCREEN, GC::GAME_OVER_SCREEN},
    };
    for (const Row& r : rows) {
        data().currentScreen = r.screen;
        const int clicksBefore = clicks;
        back();
        EXPECT_EQ(data().currentScreen, r.afterScreen) << r.screen;
        // The click is expected in each row, even for the game-over screen, where Back changes
        // nothing else.
        EXPECT_EQ(clicks, clicksBefore + 1) << r.screen;
        EXPECT_FALSE(app->quitting()) << r.screen;
    }
    EXPECT_EQ(records.back(), "2 Outcome=Quit|Highscore=0");  // from the pause screen

    // During a game Back pauses, remembering the state; a second Back quits.
    data().currentScreen = GC::GAME_SCREEN;
    // A state other than the ordinary one, so the check of `previousGameState` shows that the
    // value was really saved when the pause overwrote `gameState`.
    data().gameState = GC::TUTORIAL;
    back();
    EXPECT_EQ(data().gameState, GC::PAUSE);
    EXPECT_EQ(data().previousGameState, GC::TUTORIAL);
    EXPECT_EQ(data().currentScreen, GC::PAUSE_SCREEN);

    // Without sound effects there is no click.
    data().isSFXOn = false;
    const int clicksBefore = clicks;
    data().currentScreen = GC::ABOUT_SCREEN;
    back();
    EXPECT_EQ(clicks, clicksBefore);

    // On the title screen Back leaves the application.
    data().currentScreen = GC::TITLE_SCREEN;
    back();
    EXPECT_TRUE(app->quitting());
    EXPECT_EQ(app->exitStatus(), 0);
}

TEST_F(GameFixture, BackKeyDoesNothingWhileTheSpinnerShows) {
    loadFully();
    data().currentScreen = GC::ABOUT_SCREEN;
    // While the spinner is up the key is swallowed altogether, click included. It is not kept for
    // later either: after `hideSpinner` a new press is needed to reach the title.
    game->showSpinner();
    const int clicksBefore = clicks;
    back();
    EXPECT_EQ(data().currentScreen, GC::ABOUT_SCREEN);
    EXPECT_EQ(clicks, clicksBefore);
    game->hideSpinner();
    back();
    EXPECT_EQ(data().currentScreen, GC::TITLE_SCREEN);
}

TEST_F(GameFixture, ALoginBeforeTheScreensExistShowsTheTitleOnceItIsMade) {
    app->stage().addChild(game);
    runUntil(7100);  // the last atlas is in; the screens come at 7500 ms
    ASSERT_EQ(game->titleScreen(), nullptr);
    // There is no title screen to show yet, so the game has to remember the request. It is carried
    // out when the screens are made at 7500 ms, and the call list proves that the title is
    // activated exactly once.
    game->startGame();
    runUntil(7600);
    ASSERT_NE(game->titleScreen(), nullptr);
    EXPECT_TRUE(game->titleScreen()->visible());
    EXPECT_EQ(game->titleScreen()->calls(), (std::vector<std::string>{"activate"}));
}

TEST_F(GameFixture, AForcedResetBeforeTheScreensExistWaitsForThem) {
    app->stage().addChild(game);
    runUntil(7100);
    ASSERT_EQ(game->titleScreen(), nullptr);
    // Same half second as in the previous test, but through the reset path, which also touches
    // screens that do not exist yet and must put its work off.
    game->forceResetGame();  // a failure dialog's "Back to Main" in the half second before the screens
    runUntil(7600);
    ASSERT_NE(game->titleScreen(), nullptr);
    EXPECT_TRUE(game->titleScreen()->visible());
}

TEST_F(GameFixture, ForceResetEndsTheGameWithoutARecordAndShowsTheTitle) {
    loadFully();
    navigate(GC::PLAY);
    // Taken after PLAY, whose own music start would otherwise be counted with the reset's.
    const int before = musicStarts;
    game->forceResetGame();
    EXPECT_TRUE(records.empty() || records.back().substr(0, 2) != "2 ");  // no closing record
    EXPECT_FALSE(game->inGame()->looping());
    EXPECT_FALSE(game->inGame()->visible());
    EXPECT_TRUE(game->titleScreen()->visible());
    EXPECT_EQ(data().currentScreen, GC::TITLE_SCREEN);
    EXPECT_EQ(musicStarts, before + 1);
}

TEST_F(GameFixture, AnUnreadableContentFileEndsTheRunWithAReason) {
    // Works on a copy of the assets, so the broken content file never touches the real ones. The
    // copy is recursive because the other assets must still load for the run to get as far as
    // reading this file.
    const auto dir = std::filesystem::temp_directory_path() / "nimbrel-bad-content";
    std::filesystem::remove_all(dir);
    std::filesystem::copy(NIMBREL_ASSET_DIR, dir, std::filesystem::copy_options::recursive);
    std::ofstream(dir / "Info.xml") << "<info><creditScreenText>unclosed";
    // Drops what is already loaded, so that the run reads from the directory set next.
    Assets::clear();
    Assets::setDirectory(dir);
    ::testing::internal::CaptureStderr();
    app->stage().addChild(game);
    runUntil(9000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app->quitting());
    EXPECT_EQ(app->exitStatus(), 1);
    EXPECT_NE(err.find("Info.xml"), std::string::npos) << err;
    // Progress stops at 82, the value set when the screens are made. The final 100 comes only
    // after the content has been read, and navigation stays closed for the same reason.
    EXPECT_EQ(data().loaderPercentage, 82);
    EXPECT_FALSE(game->handlesNavigation());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbrel

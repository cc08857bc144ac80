// The wait for the high-score list as Game shows it: the dim overlay and the spinner above the
// display list, and their removal when the list cannot come (no registered login here).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "src/Game.h"
#include "src/GameConstants.h"
#include "src/Lumora/LMSession.h"
#include "src/PlayerSettings.h"
#include "src/screens/HighScores.h"
#include "src/screens/TitleScreen.h"
#include "support/ShellFixture.h"

namespace nimbrel::testing {
namespace {

// Runs a whole Game on the shell's stage with a settings store of its own. SetUp leaves the game
// started, and TearDown takes the pieces apart in an explicit order.
class HighScoreWaitFixture : public ShellFixture {
  protected:
    std::shared_ptr<Game> game;
    std::unique_ptr<engine::LocalStore> store;
    std::unique_ptr<PlayerSettings> settings;
    void SetUp() override {
        ShellFixture::SetUp();
        // The process id in the folder name keeps test processes running at the same time from
        // sharing one settings file.
        store = std::make_unique<engine::LocalStore>(
            std::filesystem::temp_directory_path() / ("nimbrel-wait-test-" + std::to_string(::getpid())),
            std::string(PlayerSettings::STORE_NAME));
        settings = std::make_unique<PlayerSettings>(*store, data());
        game = std::make_shared<Game>(*context, *overlay, *sounds, *settings);
        app->stage().addChild(game);
        runUntil(9000);
        // A failed assertion leaves SetUp before startGame(), and the test body is then skipped.
        ASSERT_TRUE(game->handlesNavigation());
        game->startGame();
    }
    void TearDown() override {
        // TearDown also runs after a SetUp that stopped early, hence the null checks. The game
        // goes before the settings and the store it was built on; left to the members'
        // destructors, the order would be the reverse, as the game is declared first.
        if (game) app->stage().removeChild(game.get());
        game.reset();
        settings.reset();
        // The folder is found through the store, so it has to be removed before the store is
        // reset.
        if (store) std::filesystem::remove_all(store->file().parent_path());
        store.reset();
        ShellFixture::TearDown();
    }
};

TEST_F(HighScoreWaitFixture, TheWaitIsShownAboveTheDisplayAndEndsWhenNoListCanCome) {
    // As the game-over panel opens the list: touches off, the wait up, then the request.
    app->stage().setTouchable(false);
    game->showHighScoreWait();
    EXPECT_TRUE(game->spinnerShown());
    // An assertion and not an expectation, because the next lines dereference the overlay object.
    ASSERT_NE(game->hideGame(), nullptr);
    EXPECT_EQ(game->hideGame()->parent(), &overlay->root());
    EXPECT_NEAR(game->hideGame()->alpha(), 0.85, 1e-9);
    // The request goes through the title screen's event, as navigation does. No frame is run
    // afterwards, so the wait has to be taken down within the dispatch itself.
    NavigationEvent request({GameConstants::CHECK_HIGHSCORES, false});
    game->titleScreen()->dispatchEvent(request);
    EXPECT_FALSE(game->spinnerShown());
    // The dim object is still there but has no parent, so it is detached rather than destroyed.
    EXPECT_EQ(game->hideGame()->parent(), nullptr);
    EXPECT_TRUE(app->stage().touchable());
    EXPECT_FALSE(game->highScores()->visible());
}

TEST_F(HighScoreWaitFixture, WithoutARegisteredLoginTheTitlesScoreOpensNothing) {
    const auto& text = game->titleScreen()->scoreText();
    // The tap is aimed at the middle of the text, so it follows the layout: a box at x 600 with
    // width 200 is touched at x 700. Began and Ended share one touch id and one point, which makes
    // them a tap and not a drag.
    const auto b = text.bounds(nullptr);
    const engine::Point c{b.x + b.width / 2, b.y + b.height / 2};
    app->stage().processTouch(1, engine::TouchPhase::Began, c, app->clock().nowMs());
    app->stage().processTouch(1, engine::TouchPhase::Ended, c, app->clock().nowMs());
    EXPECT_FALSE(game->spinnerShown());
    EXPECT_TRUE(app->stage().touchable());
    EXPECT_TRUE(game->highScores()->calls().empty());
}

}  // namespace
}  // namespace nimbrel::testing

// The options screen: toggles stored and flushed one key at a time, the click read before the
// change, the music following its toggle at once, and the game reset behind its dialog.

#include <gtest/gtest.h>

#include <variant>

#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/events/NavigationEvent.h"
#include "src/screens/OptionScreen.h"

namespace nimbrel::testing {
namespace {

using GC = GameConstants;

// Keeps an options screen on the stage and two logs that the tests read back: what went to the
// settings store and which navigation ids reached the stage. SetUp leaves the screen active with
// every setting on and the store log empty, and the deactivated-screen test relies on that by
// checking the log without clearing it first.
class OptionFixture : public DisplayFixture {
  protected:
    std::vector<std::string> storeLog;  // "key=value" for each write, "flush" for each flush
    std::vector<std::uint32_t> requests;
    std::shared_ptr<OptionScreen> options;

    void SetUp() override {
        DisplayFixture::SetUp();
        // Both callbacks append to one vector, so the order of writes and flushes can be compared
        // as well as their number. Strings are logged in quotes and booleans bare, which keeps a
        // stored text "0" distinct from a number: std::to_string would log a double 0 as 0.000000.
        OptionScreen::SettingsStore store{[this](std::string key, engine::StoreValue v) {
                                              std::string value = std::holds_alternative<bool>(v)
                                                                      ? (std::get<bool>(v) ? "true" : "false")
                                                                  : std::holds_alternative<std::string>(v)
                                                                      ? "\"" + std::get<std::string>(v) + "\""
                                                                      : std::to_string(std::get<double>(v));
                                              storeLog.push_back(key + "=" + value);
                                          },
                                          [this] { storeLog.push_back("flush"); }};
        options = std::make_shared<OptionScreen>(*context, store);
        app->stage().addChild(options);
        app->stage().addEventListener(NavigationEvent::CHANGE_SCREEN, [this](engine::Event& e) {
            const auto id = e.as<NavigationEvent>()->params().id;
            requests.push_back(id);
            // The reply runs inside the event dispatch, so by the time a tap on the confirm button
            // returns, the reset has also been applied to the screen.
            if (id == GC::GAME_RESET) options->btnReset();  // as the root does
        });
        options->activate();
        options->btnReset();
    }
    void TearDown() override {
        // The fixture's reference to the screen goes before the base class tears down, the reverse
        // of SetUp, because the screen was built on the base fixture's context.
        options.reset();
        DisplayFixture::TearDown();
    }
    // Counts played sounds whose name begins with BtnPress. Searching backwards from position 0
    // can match only at the very start, so BtnPress2 counts as one and a name starting with Hit as
    // none.
    int clicks() const {
        int n = 0;
        for (const auto& p : played())
            n += p.rfind("BtnPress", 0) == 0;
        return n;
    }
};

TEST_F(OptionFixture, EachToggleWritesItsOwnKeyAndFlushesOnce) {
    struct Case {
        // A pointer to the screen's accessor, so one loop can tap each toggle and look it up
        // afresh after the tap.
        OnOffButton& (OptionScreen::*toggle)() const;
        bool* setting;
        std::string key;
    } cases[] = {{&OptionScreen::musicToggle, &data().isMusicOn, "isMusicOn"},
                 {&OptionScreen::sfxToggle, &data().isSFXOn, "isSFXOn"},
                 {&OptionScreen::tutorialToggle, &data().isTutOn, "isTutOn"}};
    for (const auto& c : cases) {
        // The settings start on, so the first tap must give false and the second true. Each case
        // therefore ends with its setting on again, and the next one starts from the same state.
        for (const bool expected : {false, true}) {
            storeLog.clear();
            tap(((*options).*c.toggle)());
            EXPECT_EQ(*c.setting, expected) << c.key;
            EXPECT_EQ(((*options).*c.toggle)().isOn(), expected) << c.key;
            // Comparing the whole log also catches a write to another key or a second flush. The
            // first music tap must leave exactly isMusicOn=false followed by flush.
            EXPECT_EQ(storeLog,
                      (std::vector<std::string>{c.key + "=" + (expected ? "true" : "false"), "flush"}));
        }
    }
}

TEST_F(OptionFixture, TurningSoundEffectsOffClicksAndTurningThemOnDoesNot) {
    // The click depends on the value before the tap. Going from on to off still finds effects on
    // and clicks once, while going from off to on finds them off and stays silent.
    tap(options->sfxToggle());
    EXPECT_FALSE(data().isSFXOn);
    EXPECT_EQ(clicks(), 1);
    soundCalls.clear();
    tap(options->sfxToggle());
    EXPECT_TRUE(data().isSFXOn);
    EXPECT_EQ(clicks(), 0);
}

TEST_F(OptionFixture, TheMusicToggleStartsAndStopsTheMusicAtOnce) {
    // Started by hand so that the first tap has something to stop. This is also the first of the
    // two plays counted at the end; the second comes from switching the music on again.
    SoundManager::getInstance().playSound("BackGroundSound");
    tap(options->musicToggle());
    EXPECT_FALSE(isPlaying("BackGroundSound"));
    // The stop has to be the last recorded call, so any click from the same tap must come before
    // it.
    EXPECT_EQ(soundCalls.back().type, "stop");
    EXPECT_EQ(soundCalls.back().name, "BackGroundSound");
    tap(options->musicToggle());
    EXPECT_TRUE(isPlaying("BackGroundSound"));
    EXPECT_EQ(plays("BackGroundSound"), 2);
}

TEST_F(OptionFixture, ConfirmedResetWritesFourKeysWithThreeFlushesAndShowsTheTogglesOn) {
    // Everything is switched off first. With the settings still on, the reset could do nothing and
    // the checks for true would pass all the same.
    for (auto* t : {&options->musicToggle(), &options->sfxToggle(), &options->tutorialToggle()})
        tap(*t);
    ASSERT_FALSE(data().isMusicOn || data().isSFXOn || data().isTutOn);
    storeLog.clear();
    tap(options->resetButton());
    EXPECT_TRUE(options->confirmation().visible());
    // The reset button merely opens the dialog; the store stays untouched until the confirm button
    // is tapped.
    EXPECT_TRUE(storeLog.empty());
    tap(options->confirmation().confirmButton());
    // The best score has no flush of its own: it is written just before isMusicOn and shares that
    // flush, which is how four keys come to three flushes. It is stored as text, hence the quotes.
    EXPECT_EQ(storeLog, (std::vector<std::string>{"bestScore=\"0\"", "isMusicOn=true", "flush",
                                                  "isSFXOn=true", "flush", "isTutOn=true", "flush"}));
    EXPECT_TRUE(data().isMusicOn && data().isSFXOn && data().isTutOn);
    EXPECT_TRUE(options->musicToggle().isOn() && options->sfxToggle().isOn() &&
                options->tutorialToggle().isOn());
    EXPECT_FALSE(options->confirmation().visible());
    EXPECT_EQ(requests.back(), GC::GAME_RESET);
}

TEST_F(OptionFixture, CancelClosesTheDialogAndWritesNothing) {
    tap(options->resetButton());
    storeLog.clear();
    tap(options->confirmation().cancelButton());
    EXPECT_FALSE(options->confirmation().visible());
    EXPECT_TRUE(storeLog.empty());
    EXPECT_TRUE(requests.empty());
}

TEST_F(OptionFixture, CreditsAndBackSendTheirRequests) {
    tap(options->creditsButton());
    EXPECT_EQ(requests, (std::vector<std::uint32_t>{GC::CREDIT}));
    EXPECT_TRUE(options->visible());  // stays beneath the credits
    soundCalls.clear();
    tap(options->backButton());
    EXPECT_EQ(requests.back(), GC::TITLE);
    EXPECT_FALSE(options->visible());
    EXPECT_FALSE(options->touchable());
    // The log was cleared after the credits tap, so the single sound belongs to Back, which has
    // its own sound in place of a BtnPress click.
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].substr(0, 3), "Hit");
}

TEST_F(OptionFixture, ADeactivatedScreenIgnoresItsButtons) {
    options->deactivate();
    // Showing the screen by hand rules out invisibility as the reason the tap has no effect.
    options->setVisible(true);
    tap(options->musicToggle());
    EXPECT_TRUE(data().isMusicOn);
    EXPECT_TRUE(storeLog.empty());
}

}  // namespace
}  // namespace nimbrel::testing

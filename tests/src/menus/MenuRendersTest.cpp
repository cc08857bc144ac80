// Off-screen renders of the menu screens, written to renders/ in the test's working folder (the
// build tree) for a look by eye, with checks that the states differ where they should.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <pugixml.hpp>

#include "menus/FakeSession.h"
#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/screens/AboutScreen.h"
#include "src/screens/CreditScreen.h"
#include "src/screens/HighScores.h"
#include "src/screens/OptionScreen.h"
#include "src/screens/TitleScreen.h"
#include "support/StageRenders.h"

namespace nimbrel::testing {
namespace {

// Each test renders a screen in two states and counts the pixels that differ inside a rectangle
// around the part that should change.
class MenuRenders : public DisplayFixture {
  protected:
    FakeSession session;
    StageRenders renders;
    engine::Bitmap render(const std::string& name) { return renders.render(app->stage(), name); }
    // Only pixels inside `area` count, so a change elsewhere on the stage neither helps nor hurts
    // a check.
    static int differingPixels(const engine::Bitmap& a, const engine::Bitmap& b, engine::Rect area) {
        return StageRenders::differingPixels(a, b, area);
    }
    std::string infoText(const char* element) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file((Assets::directory() / "Info.xml").c_str()));
        return doc.child("info").child(element).text().get();
    }
};

TEST_F(MenuRenders, TheTitleWithARank) {
    auto title = std::make_shared<TitleScreen>(*context, session);
    app->stage().addChild(title);
    title->activate();
    // Rendered before the answer, while the score request is still pending; this is the baseline
    // for the ranked picture.
    const auto plain = render("title-no-score.png");
    session.answer(FakeSession::table(12, {}, {510, 480, 300}));
    const auto ranked = render("title-rank-12.png");
    // The area covers x 610 to 940 and y 50 to 150, which is 33000 pixels; more than 300 of them
    // have to change.
    EXPECT_GT(differingPixels(plain, ranked, {610, 50, 330, 100}), 300);
}

TEST_F(MenuRenders, TheHighScoreListInBothLayouts) {
    auto list = std::make_shared<HighScores>(*context, session);
    app->stage().addChild(list);
    const std::vector<int> seven = {9120, 8400, 7710, 6050, 5300, 4480, 3900};
    list->calculateScores();
    session.answer(FakeSession::table(5, seven, {6050, 5300, 4480}));
    const auto a = render("highscores-layout-a.png");
    // Asks again on the same list, so the two pictures differ through the rank and the context
    // scores alone; the seven top scores are the same.
    list->calculateScores();
    session.answer(FakeSession::table(18, seven, {1210, 1180, 990}));
    const auto b = render("highscores-layout-b.png");
    EXPECT_GT(differingPixels(a, b, {297, 262, 450, 330}), 500);
}

TEST_F(MenuRenders, TheOptionsWithATogglesOff) {
    auto options = std::make_shared<OptionScreen>(*context, OptionScreen::SettingsStore{});
    app->stage().addChild(options);
    options->activate();
    const auto on = render("options-all-on.png");
    // The setting is changed in the data and not by a tap on the toggle, so btnReset() is called
    // before the render for the button to show it.
    data().isSFXOn = false;
    options->btnReset();
    const auto off = render("options-sfx-off.png");
    const auto b = options->sfxToggle().bounds(nullptr);
    EXPECT_GT(differingPixels(on, off, b), 100);
    // Exactly zero: the music toggle must not change with the sound effects, which also requires
    // two renders of the same state to match pixel for pixel.
    EXPECT_EQ(differingPixels(on, off, options->musicToggle().bounds(nullptr)), 0);
    options->confirmation().activate();
    // Rendered for viewing only; no check follows.
    render("options-confirmation.png");
}

TEST_F(MenuRenders, TheAboutAndCreditsScreens) {
    auto about = std::make_shared<AboutScreen>(*context, infoText("aboutScreenText"));
    auto credits = std::make_shared<CreditScreen>(*context, infoText("creditScreenText"));
    app->stage().addChild(about);
    app->stage().addChild(credits);
    about->activate();
    const auto a = render("about.png");
    about->deactivate();
    credits->activate();
    // Sends 3600 frames of 1/60 second, so the credits move on by a minute of stage time without
    // the test waiting that long.
    for (int i = 0; i < 60 * 60; ++i)
        app->stage().broadcastEnterFrame(1.0 / 60);
    const auto c = render("credits-after-60s.png");
    // Compares two different screens over the same area, x 300 to 750 and y 230 to 620; the check
    // fails if the credits look like the about text or if the switch did not happen.
    EXPECT_GT(differingPixels(a, c, {300, 230, 450, 390}), 500);
}

}  // namespace
}  // namespace nimbrel::testing

// The title's best score and rank, the high-score list in its two layouts, and the wait while
// the list is requested.

#include <gtest/gtest.h>

#include "menus/FakeSession.h"
#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/events/NavigationEvent.h"
#include "src/screens/HighScores.h"
#include "src/screens/TitleScreen.h"

namespace nimbrel::testing {
namespace {

using GC = GameConstants;

// Title and high-score list share one fake session, which records each request and answers when
// the test says so. That lets a test look at the state between asking and answering. The counters
// stand in for the outside effects: showing the wait, ending it, and bringing back the widget.
class TitleFixture : public DisplayFixture {
  protected:
    FakeSession session;
    int waits = 0, waitEnds = 0, widgetShows = 0;
    std::vector<std::uint32_t> requests;
    std::shared_ptr<TitleScreen> title;
    std::shared_ptr<HighScores> list;

    void SetUp() override {
        DisplayFixture::SetUp();
        title = std::make_shared<TitleScreen>(*context, session, [this] { ++waits; });
        list = std::make_shared<HighScores>(
            *context, session, HighScores::Hooks{[this] { ++waitEnds; }, [this] { ++widgetShows; }});
        app->stage().addChild(title);
        app->stage().addChild(list);
        app->stage().addEventListener(NavigationEvent::CHANGE_SCREEN, [this](engine::Event& e) {
            requests.push_back(e.as<NavigationEvent>()->params().id);
        });
    }
    void TearDown() override {
        title.reset();
        list.reset();
        DisplayFixture::TearDown();
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (int i = 1; i <= 6; ++i)
            out.push_back(list->line(i).text());
        return out;
    }
};

TEST_F(TitleFixture, EveryActivationAsksForTheBestScoreWithNoTopScoresAndOnePlaceEachSide) {
    title->activate();
    title->deactivate();
    title->activate();
    // The first request was still unanswered when the title was activated again, so a pending
    // request must not hold back a new one.
    ASSERT_EQ(session.requests.size(), 2u);
    for (const auto& r : session.requests) {
        EXPECT_EQ(r.limit, 0u);
        EXPECT_EQ(r.contextLimit, 1u);
        EXPECT_FALSE(r.tag.has_value());
    }
}

// The context scores are the player's own with up to one neighbour on each side. At rank 1 nobody
// is above, so the own score comes first; at any later rank it comes second, as 480 does in 900,
// 480, 300. Rank 0 means no score and shows a plain 0.
TEST_F(TitleFixture, TheRankPicksTheContextScoreThatIsThePlayersOwn) {
    struct Case {
        int rank;
        std::vector<int> context;
        std::string text;
        double best;
    } cases[] = {
        {0, {}, "0", 0},
        {1, {480, 300}, "#1 - 480", 480},
        {2, {900, 480, 300}, "#2 - 480", 480},
        {12, {500, 480}, "#12 - 480", 480},  // in last place: nobody below
    };
    title->activate();
    for (const auto& c : cases) {
        // One activation is answered four times, so each answer has to replace the text and the
        // best score left by the one before.
        session.answer(FakeSession::table(c.rank, {}, c.context));
        EXPECT_EQ(title->scoreText().text(), c.text) << "rank " << c.rank;
        EXPECT_EQ(data().lmHighScore, c.best) << "rank " << c.rank;
    }
}

TEST_F(TitleFixture, WithoutARegisteredLoginNothingIsAskedAndTheTextStays) {
    title->activate();
    // A real answer first puts #3 - 500 on the screen. The checks below can then tell a text left
    // alone from one that was blanked or set to 0.
    session.answer(FakeSession::table(3, {}, {600, 500, 400}));
    for (const bool anonymous : {true, false}) {
        session.anonymous = anonymous;
        // The two passes separate the two reasons for not asking: first logged in but anonymous,
        // then not anonymous but logged out.
        session.loggedIn = anonymous;  // anonymous, then logged out
        session.requests.clear();
        title->activate();
        EXPECT_TRUE(session.requests.empty());
        EXPECT_EQ(title->scoreText().text(), "#3 - 500");
        // Touching the score puts up no wait and sends no request.
        tap(title->scoreText());
        EXPECT_EQ(waits, 0);
        // With no request sent, no answer would come to end a wait, so touches must stay enabled.
        EXPECT_TRUE(app->stage().touchable());
        EXPECT_TRUE(requests.empty());
    }
}

TEST_F(TitleFixture, TouchingTheScoreStopsTouchesShowsTheWaitAndAsksForTheList) {
    title->activate();
    tap(title->scoreText());
    // With the whole stage deaf to touches, a second tap cannot ask for the list again while the
    // first request is under way.
    EXPECT_FALSE(app->stage().touchable());
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(requests, (std::vector<std::uint32_t>{GC::CHECK_HIGHSCORES}));
}

TEST_F(TitleFixture, ButtonsSendTheirRequestsAndClickOnlyWithSoundEffectsOn) {
    title->activate();
    tap(title->playButton());
    tap(title->aboutButton());
    data().isSFXOn = false;
    tap(title->optionsButton());
    EXPECT_EQ(requests, (std::vector<std::uint32_t>{GC::PLAY, GC::ABOUT, GC::OPTION}));
    const auto p = played();
    // Three taps gave two clicks because effects were switched off before the third, whose request
    // was still sent. The click may be any of three variants, so the name is matched against all
    // of them.
    ASSERT_EQ(p.size(), 2u);
    for (const auto& name : p)
        EXPECT_TRUE(name == "BtnPress1" || name == "BtnPress2" || name == "BtnPress3") << name;
    // A deactivated title sends nothing.
    title->deactivate();
    title->setVisible(true);
    tap(title->playButton());
    EXPECT_EQ(requests.size(), 3u);
}

TEST_F(TitleFixture, TheListAsksForSevenTopScoresAndItsAnswerEndsTheWait) {
    list->calculateScores();
    list->activate();
    // Calculating the scores sends the request and activating adds none. Activating does not show
    // the list either: it stays hidden until the answer arrives.
    ASSERT_EQ(session.requests.size(), 1u);
    EXPECT_EQ(session.requests[0].limit, 7u);
    EXPECT_EQ(session.requests[0].contextLimit, 1u);
    EXPECT_FALSE(list->visible());
    session.answer(FakeSession::table(0, {}, {}));
    EXPECT_EQ(waitEnds, 1);
    EXPECT_TRUE(list->visible());
}

// One row of the layout test: the rank and scores given to the fake session, then the six texts
// and the marking expected from them.
struct LayoutCase {
    const char* name;
    int rank;
    std::vector<int> top, context;
    std::vector<std::string> lines;
    int own;  // the line drawn white with " < YOU", 0 for none
    bool separator;
};

TEST_F(TitleFixture, TheListShowsLayoutAOrBByRankAndTableSize) {
    const std::vector<int> seven = {900, 800, 700, 600, 500, 400, 300};
    const LayoutCase cases[] = {
        {"rank 5 of 7",
         5,
         seven,
         {600, 500, 400},
         {"#1 - 900", "#2 - 800", "#3 - 700", "#4 - 600", "#5 - 500 < YOU", "#6 - 400"},
         5,
         false},
        {"rank 6 of 7",
         6,
         seven,
         {500, 400, 300},
         {"#1 - 900", "#2 - 800", "#3 - 700", "#5 - 500", "#6 - 400 < YOU", "#7 - 300"},
         5,
         true},
        {"rank 9, last",
         9,
         seven,
         {150, 120},
         {"#1 - 900", "#2 - 800", "#3 - 700", "#8 - 150", "#9 - 120 < YOU", "#10 - 0"},
         5,
         true},
        {"rank 3 of 4",
         3,
         {900, 800, 700, 600},
         {800, 700, 600},
         {"#1 - 900", "#2 - 800", "#3 - 700 < YOU", "#4 - 600", "#5 - 0", "#6 - 0"},
         3,
         false},
        {"rank 1 of 1",
         1,
         {900},
         {900},
         {"#1 - 900 < YOU", "#2 - 0", "#3 - 0", "#4 - 0", "#5 - 0", "#6 - 0"},
         1,
         false},
        {"no scores", 0, {}, {}, {"#1 - 0", "#2 - 0", "#3 - 0", "#4 - 0", "#5 - 0", "#6 - 0"}, 0, false},
        {"no score of the player's",
         0,
         {900, 800},
         {},
         {"#1 - 900", "#2 - 800", "#3 - 0", "#4 - 0", "#5 - 0", "#6 - 0"},
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list->calculateScores();
        session.answer(FakeSession::table(c.rank, c.top, c.context));
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(list->separator().visible(), c.separator);
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(list->line(i).color(), i == c.own ? 0xFFFFFFu : engine::kBlack) << "line " << i;
            const double y = c.separator ? 235 + 54 * (i <= 3 ? i - 1 : i) : 262 + 54 * (i - 1);
            EXPECT_EQ(list->line(i).y(), y) << "line " << i;
        }
        if (c.separator) {
            EXPECT_EQ(list->separator().y(), 397);
        }
    }
}

TEST_F(TitleFixture, ARefusedOrFailedListEndsTheWaitAndStaysHidden) {
    session.anonymous = true;
    // A refused request ends the wait within the call itself. Without that the wait would stay up,
    // since no answer is coming.
    list->calculateScores();
    EXPECT_EQ(waitEnds, 1);
    EXPECT_TRUE(session.requests.empty());
    session.anonymous = false;
    list->calculateScores();
    session.fail();
    // The counter was already at 1 from the refusal, so the failure adds exactly one more.
    EXPECT_EQ(waitEnds, 2);
    EXPECT_FALSE(list->visible());
    // Answered after a retry, the list shows as usual.
    session.answer(FakeSession::table(0, {}, {}));
    EXPECT_TRUE(list->visible());
}

TEST_F(TitleFixture, BackUncoversTheScreenUnderneathAndOverTheTitleBringsBackTheWidget) {
    for (const auto screen : {GC::GAME_OVER_SCREEN, GC::TITLE_SCREEN}) {
        data().currentScreen = screen;
        list->calculateScores();
        list->activate();
        session.answer(FakeSession::table(0, {}, {}));
        soundCalls.clear();
        tap(list->backButton());
        EXPECT_FALSE(list->visible());
        EXPECT_FALSE(list->listening());
        ASSERT_EQ(played().size(), 1u);
        EXPECT_EQ(played()[0].substr(0, 3), "Hit");
    }
    // Two rounds but one widget call: going back to the game-over screen must not bring the widget
    // up.
    EXPECT_EQ(widgetShows, 1);
    EXPECT_TRUE(requests.empty());  // no navigation: the screen underneath simply shows
}

}  // namespace
}  // namespace nimbrel::testing

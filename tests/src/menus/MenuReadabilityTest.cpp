// What a player sees on the menu screens, measured on their renders: every text stands out
// from what lies behind it, the panels are centred on what they hold, the title's buttons
// line up, and full-screen panels leave no edge undrawn.

#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>

#include "menus/FakeSession.h"
#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/screens/AboutScreen.h"
#include "src/screens/CreditScreen.h"
#include "src/screens/HighScores.h"
#include "src/screens/OptionScreen.h"
#include "src/screens/TitleScreen.h"
#include "support/ScreenChecks.h"

namespace nimbrel::testing {
namespace {

// The largest distance allowed between the centre of a panel and the centre of its content, to
// either side.
constexpr double kCentreTolerance = 8;  // points

// Puts screens on the stage with a fake session behind them and measures the rendered pixels. A
// test brings a screen into a state, refreshes the checks and then asks for contrast, ink boxes or
// panel edges.
class MenuReadability : public DisplayFixture {
  protected:
    FakeSession session;
    StageRenders renders;
    std::unique_ptr<ScreenChecks> checks;

    void SetUp() override {
        DisplayFixture::SetUp();
        // Built after the base SetUp, since it needs the stage that exists only from then on.
        checks = std::make_unique<ScreenChecks>(renders, app->stage());
    }

    // Only the loading of the file is checked. For an element that is not in it, pugixml hands
    // back an empty string and no failure is recorded here.
    std::string infoText(const char* element) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file((Assets::directory() / "Info.xml").c_str()));
        return doc.child("info").child(element).text().get();
    }
    engine::Rect ink(engine::DisplayObject& o) {
        // An object that draws nothing records a failure and yields an empty rectangle, so the
        // test carries on; later position checks in the same test may then fail as a consequence.
        const auto box = checks->inkBox(o);
        EXPECT_TRUE(box.has_value()) << "draws nothing";
        return box.value_or(engine::Rect{});
    }
    // The centre of the panel under stage point (x, y), seen with only `background` drawn.
    double panelCentre(engine::DisplayObjectContainer& screen, engine::DisplayObject& background, int x,
                       int y) {
        // Only the children of `screen` are hidden. Whatever else is on the stage stays in the
        // picture, such as the options screen behind its confirmation dialog.
        std::vector<std::pair<engine::DisplayObject*, bool>> hidden;
        for (int i = 0; i < screen.numChildren(); ++i) {
            auto* c = screen.childAt(i);
            if (c == &background) continue;
            hidden.push_back({c, c->visible()});
            c->setVisible(false);
        }
        const auto bare = renders.render(app->stage(), "");
        // Each child gets back the visibility it had, not simply true, so that one hidden
        // beforehand does not appear in later measurements.
        for (auto [c, was] : hidden)
            c->setVisible(was);
        const auto [l, r] = panelRun(bare, x, y);
        // The run ends on pixel r itself, so its right edge is at r + 1: a panel from pixel 100 to
        // pixel 299 has its centre at 200.
        return (l + r + 1) / 2.0;
    }
    static double centreX(const engine::Rect& r) { return r.x + r.width / 2; }
    static engine::Rect unite(const engine::Rect& a, const engine::Rect& b) {
        // The result spans the outermost edges of both: {10, 0, 20, 10} and {40, 5, 10, 10} give
        // {10, 0, 40, 15}.
        const double l = std::min(a.x, b.x), t = std::min(a.y, b.y);
        return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
    }
    void expectReadable(engine::TextField& f, const std::string& what) {
        // The ratio demanded is worked out per field by requiredContrast(), so callers pass no
        // limit of their own.
        const double c = checks->textContrast(f);
        EXPECT_GE(c, requiredContrast(f)) << what << " \"" << f.text() << "\" reads at " << c << ":1";
    }
};

TEST_F(MenuReadability, TheTitleLabelsItsBestScoreAndLinesUpItsButtons) {
    auto title = std::make_shared<TitleScreen>(*context, session);
    app->stage().addChild(title);
    title->activate();
    // The first pass measures the title with its score request still unanswered, the second after
    // rank 12 has arrived. The reply comes before the refresh, so that the second pass measures
    // the new text.
    for (auto* answer : {"plain", "ranked"}) {
        if (std::string(answer) == "ranked") session.answer(FakeSession::table(12, {}, {510, 480, 300}));
        checks->refresh();
        SCOPED_TRACE(answer);
        expectReadable(title->scoreText(), "best score");
        const auto score = ink(title->scoreText());
        for (HoverButton* b : {&title->playButton(), &title->aboutButton(), &title->optionsButton()})
            EXPECT_FALSE(overlaps(score, ink(*b)));
    }
    // Measured after the loop, so these are the positions with the ranked score showing.
    const auto play = ink(title->playButton()), about = ink(title->aboutButton()),
               options = ink(title->optionsButton());
    EXPECT_NEAR(centreX(about), centreX(play), 3);
    EXPECT_NEAR(centreX(options), centreX(play), 3);
    // evenly spaced, none touching the next
    const double gap1 = about.y - play.bottom(), gap2 = options.y - about.bottom();
    EXPECT_GT(gap1, 2);
    EXPECT_NEAR(gap1, gap2, 3);
    // The score has a caption: the plate around it is drawn, with words on it, where the bare
    // sky would show for a text field without one.
    renders.render(app->stage(), "title-best-score.png");
}

TEST_F(MenuReadability, EveryHighScoreLineReadsOnThePanelInBothLayouts) {
    auto list = std::make_shared<HighScores>(*context, session);
    app->stage().addChild(list);
    const std::vector<int> seven = {9120, 8400, 7710, 6050, 5300, 4480, 3900};
    // Rank 5 matches the fifth of the seven scores, 5300, with one neighbour on each side in the
    // context list. Rank 18 lies beyond the seven, so its context scores are not among them. Rank
    // 1 has nobody above, hence only two context scores, beginning with the top one.
    const struct {
        const char* name;
        int rank;
        std::vector<int> context;
    } layouts[] = {{"layout A, player fifth", 5, {6050, 5300, 4480}},
                   {"layout B, player eighteenth", 18, {1210, 1180, 990}},
                   {"layout A, player first", 1, {9120, 8400}}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        // A new request is logged for each layout, and the answer goes to that newest one. The
        // same list object is reused, so a line left white by the previous layout would show up in
        // the count below.
        list->calculateScores();
        session.answer(FakeSession::table(l.rank, seven, l.context));
        checks->refresh();
        int own = 0;
        for (int n = 1; n <= 6; ++n) {
            auto& f = list->line(n);
            // The comparison adds 1 for a white line and 0 for any other; line numbers start at 1.
            own += f.color() == 0xFFFFFF;
            expectReadable(f, "line " + std::to_string(n));
        }
        EXPECT_EQ(own, 1) << "one line is the player's, drawn white";
        expectReadable(list->heading(), "heading");
    }
}

TEST_F(MenuReadability, TheAboutAndCreditsTextsReadOnTheirBoard) {
    auto about = std::make_shared<AboutScreen>(*context, infoText("aboutScreenText"));
    auto credits = std::make_shared<CreditScreen>(*context, infoText("creditScreenText"));
    app->stage().addChild(about);
    app->stage().addChild(credits);
    about->activate();
    // Credits was added after the about screen and would be drawn in front of it.
    credits->setVisible(false);
    const double a = checks->contrastWithin(about->textBox(), about->textBox().bounds(nullptr));
    EXPECT_GE(a, 3.0) << "the about text (24 px) reads at " << a << ":1";
    about->deactivate();
    credits->activate();
    checks->refresh();
    const double c = checks->contrastWithin(credits->textBox(), credits->textBox().bounds(nullptr));
    EXPECT_GE(c, 3.0) << "the credits (24 px) read at " << c << ":1";
}

TEST_F(MenuReadability, MenuPanelsAreCentredOnWhatTheyHold) {
    auto list = std::make_shared<HighScores>(*context, session);
    auto about = std::make_shared<AboutScreen>(*context, infoText("aboutScreenText"));
    auto options = std::make_shared<OptionScreen>(*context, OptionScreen::SettingsStore{});
    // All three share one stage, so they start hidden and each block shows its own screen, keeping
    // the others out of the picture.
    for (auto s : std::initializer_list<std::shared_ptr<engine::DisplayObject>>{list, about, options}) {
        app->stage().addChild(s);
        s->setVisible(false);
    }
    {
        SCOPED_TRACE("high scores");
        list->calculateScores();
        session.answer(FakeSession::table(5, {9120, 8400, 7710, 6050, 5300, 4480, 3900}, {6050, 5300, 4480}));
        checks->refresh();
        // Relies on the background being the screen's first child. The point (512, 664) has to lie
        // on the bare panel, as the panel's edges are searched for from there.
        const double panel = panelCentre(*list, *list->childAt(0), 512, 664);
        EXPECT_NEAR(centreX(ink(list->heading())), panel, kCentreTolerance);
        // the lines are left-aligned in their boxes: the boxes are what is centred
        const auto box = list->line(1).bounds(nullptr);
        EXPECT_NEAR(centreX(box), panel, kCentreTolerance);
        list->setVisible(false);
    }
    {
        SCOPED_TRACE("about");
        about->activate();
        checks->refresh();
        const double panel = panelCentre(*about, *about->childAt(0), 512, 664);
        // The heading counts by its drawn pixels but the text by its box, because the ragged ends
        // of text lines would shift the centre.
        EXPECT_NEAR(centreX(unite(ink(about->headingImage()), about->textBox().bounds(nullptr))), panel,
                    kCentreTolerance);
        // the scroll bar stays on the panel, clear of its edge
        const auto bar = ink(about->track());
        // The right edge comes from the picture with the content drawn. If the panel ends at pixel
        // 800, the bar has to end before 792.
        const auto [l, r] = panelRun(checks->picture(), 512, 664);
        EXPECT_LT(bar.right(), r - 8);
        about->deactivate();
    }
    {
        SCOPED_TRACE("options");
        options->activate();
        checks->refresh();
        const double panel = panelCentre(*options, *options->childAt(0), 512, 664);
        // The three controls are centred as a group, so one of them may sit off the middle as long
        // as the outer edges balance.
        engine::Rect content = ink(options->resetButton());
        for (engine::DisplayObject* o : {static_cast<engine::DisplayObject*>(&options->creditsButton()),
                                         static_cast<engine::DisplayObject*>(&options->musicToggle())})
            content = unite(content, ink(*o));
        EXPECT_NEAR(centreX(content), panel, kCentreTolerance);
        options->confirmation().activate();
        checks->refresh();
        auto& dialog = options->confirmation();
        const auto buttons = unite(ink(dialog.confirmButton()), ink(dialog.cancelButton()));
        // The dialog is a container with its own background, so its panel is measured apart from
        // the options panel. The probe starts at the middle of the buttons, which are hidden
        // during that render.
        const double dialogPanel = panelCentre(dialog, *dialog.childAt(0), int(centreX(buttons)), 230);
        EXPECT_NEAR(centreX(buttons), dialogPanel, kCentreTolerance);
    }
}

TEST_F(MenuReadability, FullScreenPanelsLeaveNoEdgeUndrawn) {
    app->stage().setColor(0xFF00FF);  // an undrawn pixel shows magenta
    auto title = std::make_shared<TitleScreen>(*context, session);
    auto list = std::make_shared<HighScores>(*context, session);
    auto about = std::make_shared<AboutScreen>(*context, infoText("aboutScreenText"));
    auto options = std::make_shared<OptionScreen>(*context, OptionScreen::SettingsStore{});
    // The title goes on first and stays visible, so the list is drawn over it in the second check.
    for (auto s : std::initializer_list<std::shared_ptr<engine::DisplayObject>>{title, list, about, options})
        app->stage().addChild(s);
    for (auto s : std::initializer_list<std::shared_ptr<engine::DisplayObject>>{list, about, options})
        s->setVisible(false);
    title->activate();
    // Takes a fresh render at each call, so it sees the stage as the preceding lines left it.
    const auto check = [&](const char* what) {
        const auto shot = renders.render(app->stage(), "");
        EXPECT_TRUE(undrawnEdges(shot).empty())
            << what << ": " << ::testing::PrintToString(undrawnEdges(shot));
    };
    check("title");
    // The title was activated earlier, so this request is the newest and the answer reaches the
    // list. The reply holds just two scores in each part, one of them zero, so the panel is
    // checked with a sparse table as well.
    list->calculateScores();
    session.answer(FakeSession::table(5, {9120, 8400}, {8400, 0}));
    check("high scores over the title");
    list->setVisible(false);
    title->deactivate();
    about->activate();
    check("about");
    about->deactivate();
    options->activate();
    // The options stay active underneath, so the edges are checked with both layers up.
    options->confirmation().activate();
    check("confirmation over the options");
}

}  // namespace
}  // namespace nimbrel::testing

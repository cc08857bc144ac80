// Survey answers on their way to the research server, and the researcher's survey after login.
#include <gtest/gtest.h>

#include "dialogs/SurveyFixture.h"
#include "src/GameConstants.h"
#include "src/Lumora/Dialogs/McSurveyMultipleChoice.h"
#include "src/Lumora/Dialogs/McSurveySingleChoice.h"
#include "src/Lumora/Dialogs/McxSurveySlider.h"

namespace nimbrel::testing {
namespace {

// Takes surveys from the research server's database to the player and checks the rows that come
// back. Each test writes a survey as XML, then either fetches it through the session and puts its
// questions by hand, or gives the app a tag before login and lets it put them. Answers leave
// through the session's request queue, so stored rows are read only after settle() has let that
// queue empty.
const char* const kOptions =
    "<Options><Option ID='7'>Often</Option><Option ID='9'>Sometimes</Option><Option ID='11'>Never</Option>"
    "</Options>";

// Any type but Slider gets the same three options, so stored IDs tell which slot was chosen: 7 is
// slot 0, 9 is slot 1 and 11 is slot 2.
std::string question(const std::string& id, const std::string& type) {
    if (type == "Slider")
        return "<Question ID='" + id +
               "' Type='Slider'><Prompt>How hard was it?</Prompt><MinValue>1</MinValue><MaxValue>5</MaxValue>"
               "<MinValueText>Easy</MinValueText><MaxValueText>Hard</MaxValueText></Question>";
    return "<Question ID='" + id + "' Type='" + type + "'><Prompt>How often?</Prompt>" + kOptions +
           "</Question>";
}

// Questions keep the order of the list. The strings go into the XML unescaped, so they must not
// hold quotes or markup.
std::string survey(const std::string& tag,
                   const std::vector<std::pair<std::string, std::string>>& questions) {
    std::string xml = "<Survey Tag='" + tag + "'><Questions>";
    for (const auto& [id, type] : questions)
        xml += question(id, type);
    return xml + "</Questions></Survey>";
}

using SurveyAnswers = SurveyFixture;

TEST_F(SurveyAnswers, EachAnswerOrSkipIsStoredByTheServerAsItIsGiven) {
    // The login comes first because fetch() needs one.
    loggedInAs("rook");
    addSurvey(survey("intro", {{"s1", "SingleChoice"},
                               {"m1", "MultipleChoice"},
                               {"v1", "Slider"},
                               {"s2", "SingleChoice"},
                               {"m2", "MultipleChoice"},
                               {"v2", "Slider"}}));
    const LMXmlElement fetched = fetch("intro");
    ASSERT_TRUE(fetched);
    dialogs().SetSurvey(fetched.element());
    const std::int32_t instance = dialogs().surveyInstanceID();
    const std::int32_t surveyID = dialogs().surveyID();
    EXPECT_GT(instance, 0);
    EXPECT_GT(surveyID, 0);

    // One call of the closing callback. The defaulted comparison covers all four fields, so a
    // whole run can be checked against a list.
    struct Closed {
        bool answered;
        std::int32_t instance, survey;
        std::string question;
        bool operator==(const Closed&) const = default;
    };
    std::vector<Closed> closed;
    // Puts the next question in the middle of the overlay, where taps can reach it, and returns
    // null once the survey has run out.
    const auto put = [&]() {
        auto clip = dialogs().GetNextSurveyQuestion(
            [&](bool answered, std::int32_t i, std::int32_t s, const std::string& q) {
                closed.push_back({answered, i, s, q});
            });
        if (clip) {
            clip->setPosition(overlay->size().width / 2.0, overlay->size().height / 2.0);
            overlay->root().addChild(clip);
        }
        return clip;
    };
    // Answered: the second option; the first and third boxes; 4 on the scale.
    auto s1 = std::dynamic_pointer_cast<McSurveySingleChoice>(put());
    ASSERT_NE(s1, nullptr);
    tap(s1->option(1));
    tap(s1->submitButton());
    settle();
    EXPECT_EQ(storedAnswers().size(), 1u) << "sent at once, not with the rest";
    auto m1 = std::dynamic_pointer_cast<McSurveyMultipleChoice>(put());
    ASSERT_NE(m1, nullptr);
    // Ticked in the order 2, 0 but expected as "7,11": the IDs are joined in slot order, not in
    // the order of the taps.
    tap(m1->option(2));
    tap(m1->option(0));
    tap(m1->submitButton());
    auto v1 = std::dynamic_pointer_cast<McxSurveySlider>(put());
    ASSERT_NE(v1, nullptr);
    // The scale maps a press to its x less half the handle's width: 140 - 10 = 130, the tick of 4.
    tap(v1->track(), v1->track().globalToLocal(v1->localToGlobal({140, 0})));
    tap(v1->submitButton());
    // Skipped, each kind.
    for (int i = 0; i < 3; ++i) {
        auto clip = std::dynamic_pointer_cast<McSurveyDialog>(put());
        ASSERT_NE(clip, nullptr);
        tap(clip->skipButton());
    }
    EXPECT_EQ(put(), nullptr);
    settle();

    // A skipped question still leaves a row, with skip 1. Its answer is the first option's ID, 7,
    // for both choice kinds and 0 for the slider.
    const std::vector<Row> expected = {
        {"s1", "9", 0}, {"m1", "7,11", 0}, {"v1", "4", 0}, {"s2", "7", 1}, {"m2", "7", 1}, {"v2", "0", 1},
    };
    EXPECT_EQ(storedAnswers(), expected);
    const std::vector<Closed> expectedClosed = {
        {true, instance, surveyID, "s1"},  {true, instance, surveyID, "m1"},
        {true, instance, surveyID, "v1"},  {false, instance, surveyID, "s2"},
        {false, instance, surveyID, "m2"}, {false, instance, surveyID, "v2"},
    };
    EXPECT_EQ(closed, expectedClosed);
}

TEST_F(SurveyAnswers, AQuestionOfAReplacedSurveyAnswersForItsOwnSurvey) {
    loggedInAs("rook");
    addSurvey(survey("first", {{"a", "SingleChoice"}}));
    addSurvey(survey("second", {{"b", "Slider"}}));
    dialogs().SetSurvey(fetch("first").element());
    const std::int32_t firstInstance = dialogs().surveyInstanceID();
    // This dialog is kept while the survey behind it is replaced. It never goes on the overlay, so
    // its button is pressed directly below instead of tapped.
    auto a = std::dynamic_pointer_cast<McSurveySingleChoice>(dialogs().GetNextSurveyQuestion({}));
    ASSERT_NE(a, nullptr);
    dialogs().SetSurvey(fetch("second").element());
    ASSERT_NE(dialogs().surveyInstanceID(), firstInstance);
    a->skipButton().press();
    settle();
    EXPECT_EQ(storedAnswers(), (std::vector<Row>{{"a", "7", 1}}));
}

// Asks for the survey by tag before the login details are entered, then runs to 7000 ms. The tests
// start from there and wait for the first question themselves.
class SurveyOption : public SurveyFixture {
  protected:
    void SetUp() override {
        SurveyFixture::SetUp();
        addSurvey(survey("after-play", {{"s1", "SingleChoice"}, {"v1", "Slider"}}));
        start();
        mobile->ShowSurveyAfterLogin("after-play");
        login().SetTexts("rook", "secret-pw");
        runUntil(7000);
    }
};

TEST_F(SurveyOption, PutsTheQuestionsAfterLoginOverTheDimmedGameAndThenGoesOnFromTheTitle) {
    ASSERT_TRUE(stepUntil([&] { return mobile->surveyQuestion() != nullptr; })) << login().errorText();
    EXPECT_FALSE(app->displayListRunning());
    const auto first = std::dynamic_pointer_cast<McSurveySingleChoice>(mobile->surveyQuestion());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(onOverlay(*first));
    auto& root = overlay->root();
    // The dimming rectangle must be the child directly below the question, so that it covers the
    // game but not the dialog.
    const auto* under = root.childAt(root.childIndex(first.get()) - 1);
    EXPECT_NE(dynamic_cast<const engine::DimRect*>(under), nullptr)
        << "the game is dimmed under the question";
    const auto box = first->bounds(&root);
    EXPECT_NEAR(box.x + box.width / 2, overlay->size().width / 2.0, 1);
    EXPECT_NEAR(box.y + box.height / 2, overlay->size().height / 2.0, 1);

    // Slot 2 holds ID 11, the answer expected in the first row.
    tap(first->option(2));
    tap(first->submitButton());
    const auto second = std::dynamic_pointer_cast<McxSurveySlider>(mobile->surveyQuestion());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(onOverlay(*first));
    tap(second->skipButton());

    EXPECT_EQ(mobile->surveyQuestion(), nullptr);
    // With the last question gone, the dimming must be gone from the top too, and the game's
    // display list runs again.
    EXPECT_EQ(dynamic_cast<const engine::DimRect*>(root.childAt(root.numChildren() - 1)), nullptr);
    EXPECT_TRUE(app->displayListRunning());
    runUntil(app->clock().nowMs() + 1000);
    EXPECT_EQ(data().currentScreen, GameConstants::TITLE_SCREEN);
    settle();
    EXPECT_EQ(storedAnswers(), (std::vector<Row>{{"s1", "11", 0}, {"v1", "0", 1}}));
}

TEST_F(SurveyOption, NotYouTakesTheSurveyAwayWithTheLogin) {
    ASSERT_TRUE(stepUntil([&] { return mobile->surveyQuestion() != nullptr; })) << login().errorText();
    // This copy of the pointer keeps the dialog alive, so it can still be looked up on the overlay
    // after the app has let go of it.
    const auto question = mobile->surveyQuestion();
    dialogs().ConnectionWidget().button().press();
    EXPECT_EQ(mobile->surveyQuestion(), nullptr);
    EXPECT_FALSE(onOverlay(*question));
    EXPECT_TRUE(onOverlay(*login().MC()));
    EXPECT_FALSE(app->displayListRunning());
    // The next login does not put the survey again.
    login().SetTexts("rook", "secret-pw");
    login().ClickLoginButton();
    ASSERT_TRUE(stepUntil([&] { return app->displayListRunning(); })) << login().errorText();
    // Thirty more frames give a survey that comes up late the chance to show itself.
    for (int i = 0; i < 30; ++i)
        app->stepFrame();
    EXPECT_EQ(mobile->surveyQuestion(), nullptr);
}

// Uses the plain fixture, because SurveyOption's SetUp would already have asked for a survey that
// exists and logged in with it.
TEST_F(SurveyAnswers, ASurveyTheServerDoesNotHaveFailsLikeAnyRequestAndPutsNoQuestion) {
    start();
    mobile->ShowSurveyAfterLogin("no-such-tag");
    login().SetTexts("rook", "secret-pw");
    runUntil(7000);
    auto& message = dialogs().MessageDialog();
    ASSERT_TRUE(stepUntil([&] { return onOverlay(*message.MC()); })) << login().errorText();
    EXPECT_EQ(message.Message(), NimbrelMobile::connectionProblemText());
    EXPECT_EQ(mobile->surveyQuestion(), nullptr);
    EXPECT_FALSE(app->displayListRunning());
}

}  // namespace
}  // namespace nimbrel::testing

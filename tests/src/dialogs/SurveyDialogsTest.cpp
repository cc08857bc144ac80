// The survey question dialogs: what each shows, when Submit and Skip work, the slider's ticks
// and snapping, and the answers as the research server stores them.
#include <gtest/gtest.h>

#include "dialogs/SurveyFixture.h"
#include "src/Lumora/Dialogs/McSurveyMultipleChoice.h"
#include "src/Lumora/Dialogs/McSurveySingleChoice.h"
#include "src/Lumora/Dialogs/McxSurveySlider.h"
#include "src/Lumora/LMError.h"

namespace nimbrel::testing {
namespace {

// Checks each question dialog on its own, with surveys built as XML in the test instead of
// fetched. setSurvey() loads the XML and hands it to the dialogs, next() takes the following
// question and records how it closes, and shown() also puts it on the overlay so that touches
// reach it. Tests that only read layout or state use next(); those that tap or drag need shown().
// The expected positions are in the dialog's own space, where x 0 is the centre line.
const char* const kThreeOptions =
    "<Options><Option ID='7'>Often</Option><Option ID='9'>Sometimes</Option><Option ID='11'>Never</Option>"
    "</Options>";

// `extra` lands inside the start tag right after the Type attribute, so it must bring its own
// leading space, as in " CanClose='0'". Neither it nor the prompt is escaped.
std::string choice(const std::string& id, const std::string& type, const std::string& extra = {},
                   const std::string& prompt = "How often do you play?") {
    return "<Question ID='" + id + "' Type='" + type + "'" + extra + "><Prompt>" + prompt + "</Prompt>" +
           kThreeOptions + "</Question>";
}

// The bounds are written as given, even when equal or reversed, which the test of a scale without
// room relies on.
std::string slider(const std::string& id, int lo, int hi, const std::string& extra = {}) {
    return "<Question ID='" + id + "' Type='Slider'" + extra +
           "><Prompt>How hard was it?</Prompt><MinValue>" + std::to_string(lo) + "</MinValue><MaxValue>" +
           std::to_string(hi) +
           "</MaxValue><MinValueText>Easy</MinValueText><MaxValueText>Hard</MaxValueText></Question>";
}

class SurveyDialogs : public SurveyFixture {
  protected:
    // Holds the XML tree for the length of the test, since pugixml nodes are only handles into
    // their document. Each setSurvey() call loads a new tree here and ends the life of the one
    // before.
    pugi::xml_document doc;
    // Grows with each dialog closed and is not cleared by setSurvey(), so an empty list means that
    // nothing has closed since the test began.
    std::vector<std::tuple<bool, std::int32_t, std::int32_t, std::string>> closed;

    void SetUp() override {
        SurveyFixture::SetUp();
        start();
    }
    // Starts a survey of `questions` (instance 41, survey 5) as the server would deliver it.
    void setSurvey(const std::string& questions) {
        const std::string xml =
            "<Survey><SurveyInstanceID>41</SurveyInstanceID><SurveyID>5</SurveyID><Questions>" + questions +
            "</Questions></Survey>";
        // A failed ASSERT leaves only this helper, not the test that called it; the XML is printed
        // to show what did not parse.
        ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
        dialogs().SetSurvey(doc.document_element());
    }
    std::shared_ptr<engine::OverlayClip> next() {
        return dialogs().GetNextSurveyQuestion(
            [this](bool answered, std::int32_t instance, std::int32_t survey, const std::string& question) {
                closed.emplace_back(answered, instance, survey, question);
            });
    }
    // The next question's dialog as a T, put in the middle of the overlay.
    template <class T>
    std::shared_ptr<T> shown() {
        // The cast gives null both when no question is left and when the next one is of another
        // kind. ASSERT macros cannot be used in a function that returns a value, so the failure is
        // added by hand and callers check for null before going on.
        auto clip = std::dynamic_pointer_cast<T>(next());
        if (!clip) {
            ADD_FAILURE() << "the next question is not of the expected kind";
            return clip;
        }
        clip->setPosition(overlay->size().width / 2.0, overlay->size().height / 2.0);
        overlay->root().addChild(clip);
        return clip;
    }
};

TEST_F(SurveyDialogs, QuestionsComeOutInOrderUntilNoneAreLeft) {
    setSurvey("");
    EXPECT_EQ(next(), nullptr);

    std::string six;
    // Odd numbers become single choices and even ones sliders, so a question out of place shows in
    // its kind as well as in its ID.
    for (int i = 1; i <= 6; ++i)
        six +=
            i % 2 ? choice("q" + std::to_string(i), "SingleChoice") : slider("q" + std::to_string(i), 1, 5);
    setSurvey(six);
    EXPECT_EQ(dialogs().surveyInstanceID(), 41);
    EXPECT_EQ(dialogs().surveyID(), 5);
    for (int i = 1; i <= 6; ++i) {
        // Each dialog is dropped without being answered or skipped, and the next question still
        // comes: taking a question is what moves the survey on.
        const auto clip = next();
        ASSERT_NE(clip, nullptr) << i;
        EXPECT_EQ(dynamic_cast<McSurveyDialog&>(*clip).q_ID(), "q" + std::to_string(i));
        EXPECT_EQ(dynamic_cast<McxSurveySlider*>(clip.get()) != nullptr, i % 2 == 0) << i;
    }
    EXPECT_EQ(next(), nullptr) << "a seventh question after six";
    // A new survey starts from its first question again.
    setSurvey(slider("s1", 0, 10));
    ASSERT_NE(next(), nullptr);
}

TEST_F(SurveyDialogs, AnUnknownQuestionTypeIsRefusedWithItsName) {
    setSurvey("<Question ID='r' Type='Ranking'><Prompt>Order these</Prompt></Question>" +
              choice("q2", "MultipleChoice"));
    try {
        // Must throw; reaching the line after it is the failure.
        next();
        ADD_FAILURE() << "no LMError";
    } catch (const LMError& e) {
        EXPECT_EQ(e.what(), std::string(LMError::MSG_InvalidSurveyType) + " : Ranking");
    }
    // The question is used up: the next one comes after it.
    EXPECT_NE(std::dynamic_pointer_cast<McSurveyMultipleChoice>(next()), nullptr);
}

TEST_F(SurveyDialogs, ThreeOptionsFillThreeSlotsAndSubmitWaitsForAChoice) {
    for (const char* type : {"SingleChoice", "MultipleChoice"}) {
        SCOPED_TRACE(type);
        setSurvey(choice("q1", type));
        // The cast to the shared base lets one loop check both choice kinds.
        const auto clip = std::dynamic_pointer_cast<McSurveyChoice>(next());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->questionText().text(), "How often do you play?");
        // Slots without an option report ID 0 and stay hidden. The labels array has no entries for
        // them, hence the slot < 3 guard around the text check.
        const std::int32_t ids[] = {7, 9, 11, 0, 0};
        const char* labels[] = {"Often", "Sometimes", "Never"};
        for (int slot = 0; slot < McSurveyChoice::kSlots; ++slot) {
            EXPECT_EQ(clip->optionID(slot), ids[slot]) << slot;
            EXPECT_EQ(clip->option(slot).visible(), slot < 3) << slot;
            EXPECT_EQ(clip->optionText(slot).visible(), slot < 3) << slot;
            EXPECT_FALSE(clip->option(slot).selected());
            if (slot < 3) {
                EXPECT_EQ(clip->optionText(slot).text(), labels[slot]);
            }
        }
        // Part names count from 1 and slots from 0, so "opt2_btn" is option(1). Comparing
        // addresses proves that both ways lead to the same object.
        EXPECT_EQ(&clip->part<engine::ToggleControl>("opt2_btn"), &clip->option(1));
        EXPECT_EQ(&clip->part<engine::TextField>("opt3_txt"), &clip->optionText(2));
        EXPECT_FALSE(clip->submitButton().enabled());
        // press() reports false on a disabled button, and the callback must not have run either.
        EXPECT_FALSE(clip->submitButton().press());
        EXPECT_TRUE(closed.empty());
    }
}

TEST_F(SurveyDialogs, ChoosingARadioButtonEnablesSubmit) {
    setSurvey(choice("q1", "SingleChoice"));
    const auto clip = shown<McSurveySingleChoice>();
    ASSERT_NE(clip, nullptr);
    tap(clip->optionText(1));  // the label alone chooses nothing
    EXPECT_FALSE(clip->submitButton().enabled());
    tap(clip->option(1));
    EXPECT_TRUE(clip->option(1).selected());
    EXPECT_TRUE(clip->submitButton().enabled());
    // Choosing slot 2 clears slot 1, as radio buttons do, and Submit stays enabled through the
    // change.
    tap(clip->option(2));
    EXPECT_FALSE(clip->option(1).selected());
    EXPECT_TRUE(clip->submitButton().enabled());
}

TEST_F(SurveyDialogs, ClearingTheOnlyTickedBoxDisablesSubmitAgain) {
    setSurvey(choice("q1", "MultipleChoice"));
    const auto clip = shown<McSurveyMultipleChoice>();
    ASSERT_NE(clip, nullptr);
    tap(clip->option(0));
    EXPECT_TRUE(clip->submitButton().enabled());
    // The ticked boxes go from {0} to {0, 2} to {2} to none; Submit follows whether the set is
    // empty, not the last tap.
    tap(clip->option(2));
    tap(clip->option(0));
    EXPECT_TRUE(clip->submitButton().enabled()) << "one box is still ticked";
    tap(clip->option(2));
    EXPECT_FALSE(clip->option(2).selected());
    EXPECT_FALSE(clip->submitButton().enabled());
    EXPECT_FALSE(clip->submitButton().press());
    EXPECT_TRUE(closed.empty());
}

TEST_F(SurveyDialogs, SkipShowsUnlessTheQuestionCannotBeClosedAndTheButtonsSitAroundTheCentreLine) {
    struct Case {
        const char* type;
        const char* canClose;
        bool skip;
        double submitX, skipX;  // left edges; buttons are 180 wide, 30 from the centre line
    };
    // With both buttons showing, the right one starts at 30 and the left one at -30 - 180 = -210.
    // Submit is on the right for single choices and sliders but on the left for multiple choices.
    // Alone, Submit is centred at -180 / 2 = -90. Of the values tried only '0' hides Skip; a
    // missing attribute, '1' and 'yes' all keep it. Where Skip is hidden, skipX is a filler that
    // is not checked.
    const Case cases[] = {
        {"SingleChoice", "", true, 30, -210},
        {"SingleChoice", " CanClose='1'", true, 30, -210},
        {"SingleChoice", " CanClose='0'", false, -90, 0},
        {"MultipleChoice", "", true, -210, 30},
        {"MultipleChoice", " CanClose='0'", false, -90, 0},
        {"Slider", " CanClose='0'", false, -90, 0},
        {"Slider", " CanClose='yes'", true, 30, -210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + c.canClose);
        // The std::string is needed here: comparing the bare pointers would not compare the text.
        setSurvey(std::string(c.type) == "Slider" ? slider("q", 1, 5, c.canClose)
                                                  : choice("q", c.type, c.canClose));
        const auto clip = std::dynamic_pointer_cast<McSurveyDialog>(next());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->skipButton().visible(), c.skip);
        EXPECT_DOUBLE_EQ(clip->submitButton().x(), c.submitX);
        if (c.skip) {
            EXPECT_DOUBLE_EQ(clip->skipButton().x(), c.skipX);
        }
        EXPECT_DOUBLE_EQ(clip->submitButton().y(), clip->skipButton().y());
    }
}

TEST_F(SurveyDialogs, OptionsStackBelowThePromptWithRoomThatShrinksAsThePromptGrows) {
    // Has to wrap to four lines or more, so that the gap under the prompt reaches its lower limit;
    // the last check in the loop makes sure that it does.
    const std::string longPrompt =
        "Think of the last few times you played and tell us, as honestly as you can, which of these "
        "describes how often you chose to fly over the hills instead of walking along the ground, and "
        "whether the wind made a difference to that choice at any point in the game";
    const std::string longOption =
        "Most of the time, unless the wind was against me, in which case I walked along the ground "
        "until it turned and then took off again from the nearest branch or roof";
    for (const std::string& prompt : {std::string("Short?"), longPrompt}) {
        setSurvey("<Question ID='q' Type='SingleChoice'><Prompt>" + prompt +
                  "</Prompt><Options><Option ID='1'>One</Option><Option ID='2'>" + longOption +
                  "</Option><Option ID='3'>Three</Option></Options></Question>");
        const auto clip = std::dynamic_pointer_cast<McSurveyChoice>(next());
        ASSERT_NE(clip, nullptr);
        const int lines = clip->promptLines();
        SCOPED_TRACE(lines);
        const auto& q = clip->questionText();
        EXPECT_GT(q.boxHeight(), 0);
        const double labelHeight0 = clip->optionText(0).boxHeight();
        // The gap is 90 for a prompt of one line, 60 for two and 30 for three. From four lines on
        // the formula would give 0 or less, so 30 is kept as the least.
        EXPECT_DOUBLE_EQ(clip->option(0).y(),
                         q.y() + q.boxHeight() + labelHeight0 / 2 + std::max((4 - lines) * 30.0, 30.0));
        EXPECT_GT(clip->optionText(1).boxHeight(), labelHeight0) << "the long option wraps downwards";
        for (int slot = 0; slot < 3; ++slot) {
            const auto& control = clip->option(slot);
            const auto& label = clip->optionText(slot);
            EXPECT_DOUBLE_EQ(label.boxWidth(), 500);
            EXPECT_DOUBLE_EQ(label.y() + label.boxHeight() / 2,
                             control.y() + McSurveyChoice::kControlSize / 2)
                << "label " << slot << " centred on its control";
            if (slot > 0) {
                const auto& above = clip->option(slot - 1);
                // Each control sits below the one above it by the control's size, half its own
                // label's height and 10. A label that wraps therefore pushes its own control down,
                // which keeps the label's upper half clear of the control above.
                EXPECT_DOUBLE_EQ(control.y(),
                                 above.y() + McSurveyChoice::kControlSize + label.boxHeight() / 2 + 10);
            }
        }
        EXPECT_EQ(prompt == longPrompt ? lines >= 4 : lines == 1, true) << "the prompt's lines";
    }
}

TEST_F(SurveyDialogs, TheSliderStartsInTheMiddleWithItsHandleAndNumberOnTheTick) {
    setSurvey(slider("s", 1, 5));
    const auto clip = shown<McxSurveySlider>();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->part<engine::TextField>("start_txt").text(), "Easy");
    EXPECT_EQ(clip->part<engine::TextField>("end_txt").text(), "Hard");
    EXPECT_EQ(clip->questionText().text(), "How hard was it?");
    EXPECT_EQ(&clip->part<engine::DragHandle>("_handle"), &clip->handle());
    // The middle of 1 to 5. Submit is enabled at once, unlike in the choice dialogs, because the
    // slider starts out with a value.
    EXPECT_EQ(clip->Value(), 3);
    EXPECT_TRUE(clip->submitButton().enabled());
    // Five values over a scale from -320 to 280 lie 600 / 4 = 150 apart. The handle's x is its
    // tick plus 6, so value 3 puts it at -20 + 6 = -14.
    const double ticks[] = {-320, -170, -20, 130, 280};
    for (int v = 1; v <= 5; ++v) {
        SCOPED_TRACE(v);
        clip->SetValue(v);
        EXPECT_DOUBLE_EQ(clip->handle().x(), ticks[v - 1] + 6);
        for (int w = 1; w <= 5; ++w) {
            // Labels are looked up by the value they show, not by position, so 6 finds nothing on
            // this scale.
            const engine::TextField* label = clip->numberLabel(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), std::to_string(w));
            EXPECT_DOUBLE_EQ(label->scaleX(), w == v ? 1.8 : 1.5);
            EXPECT_EQ(label->color(), w == v ? 0xFFFFFFu : 0xDEDEDEu);
            // Centred at 16 right of its tick, 50 below the scale.
            const auto r = label->bounds(clip.get());
            // The bounds are taken in the dialog's space and so include the label's scale: the
            // number must stay centred when it grows from 1.5 to 1.8.
            EXPECT_NEAR(r.x + r.width / 2, 16 + ticks[w - 1], 1e-9);
            EXPECT_NEAR(r.y + r.height / 2, 50, 1e-9);
            EXPECT_FALSE(label->touchable());
        }
    }
    EXPECT_EQ(clip->numberLabel(6), nullptr);
}

TEST_F(SurveyDialogs, PressingTheScaleSnapsToTheNearestTickAndHalfWayToTheHigherOne) {
    setSurvey(slider("s", 1, 5));
    const auto clip = shown<McxSurveySlider>();
    ASSERT_NE(clip, nullptr);
    // A pointer maps to the tick under it less half the handle's width (10).
    struct Case {
        double x;
        int value;
    };
    // Worked through for -235: less 10 it is -245, exactly between -320 and -170, and the higher
    // value 2 wins; -236 gives -246 and falls to 1. Presses beyond either end are held to the end
    // values.
    const Case cases[] = {
        {-235, 2},       // exactly half-way between the ticks of 1 (-320) and 2 (-170)
        {-236, 1},       // just left of it
        {-320 + 10, 1},  // on the first tick
        {-85, 3},        // half-way between 2 and 3
        {140, 4},        // nearer 4 (130) than 5
        {-328, 1},       // left of the scale
        {290 + 10, 5},   // right end
    };
    for (const Case& c : cases) {
        // Starts from a value other than the expected one, so a press that does nothing cannot
        // pass.
        clip->SetValue(c.value == 3 ? 1 : 3);
        // The cases are given in the dialog's space but tap() wants the track's, so the point goes
        // by way of global coordinates.
        tap(clip->track(), clip->track().globalToLocal(clip->localToGlobal({c.x, 0})));
        EXPECT_EQ(clip->Value(), c.value) << c.x;
        EXPECT_DOUBLE_EQ(clip->handle().x(), clip->scale().tickX(c.value) + 6) << c.x;
    }
}

TEST_F(SurveyDialogs, DraggingTheHandleJumpsFromTickToTickAndSetsTheValueOnRelease) {
    setSurvey(slider("s", 1, 5));
    const auto clip = shown<McxSurveySlider>();
    ASSERT_NE(clip, nullptr);
    // The handle's x is its left edge, so half its width is added to take hold of it in the
    // middle: -14 + 10 = -4.
    const double start = clip->handle().x() + McxSurveySlider::kHandleWidth / 2;  // on the handle
    touch(engine::TouchPhase::Began, *clip, {start, 0});
    ASSERT_TRUE(clip->handle().dragging());
    touch(engine::TouchPhase::Moved, *clip, {141, 0});  // nearest the tick of 4 (130 + 10)
    EXPECT_DOUBLE_EQ(clip->handle().x(), 130 + 6);
    EXPECT_EQ(clip->Value(), 3) << "the value waits for the release";
    // The handle stops at the last tick, 280, though the finger goes on past it.
    touch(engine::TouchPhase::Moved, *clip, {400, 0});  // beyond the end
    EXPECT_DOUBLE_EQ(clip->handle().x(), 280 + 6);
    // -160 - 10 = -170, the tick of 2. Only the release that follows turns the handle's place into
    // the value.
    touch(engine::TouchPhase::Moved, *clip, {-160, 0});  // back to 2
    touch(engine::TouchPhase::Ended, *clip, {-160, 0});
    EXPECT_FALSE(clip->handle().dragging());
    EXPECT_EQ(clip->Value(), 2);
    EXPECT_DOUBLE_EQ(clip->handle().x(), -170 + 6);
    EXPECT_DOUBLE_EQ(clip->numberLabel(2)->scaleX(), 1.8);
}

TEST_F(SurveyDialogs, AScaleWithoutRoomHoldsTheMinimumAloneAndSetupReplacesTheNumbers) {
    // One range is empty and the other reversed; each must come down to its minimum, 4 and 9, as
    // the only value.
    setSurvey(slider("s", 4, 4) + slider("t", 9, 2));
    for (const std::int32_t lone : {4, 9}) {
        const auto clip = shown<McxSurveySlider>();
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Value(), lone);
        EXPECT_NE(clip->numberLabel(lone), nullptr);
        EXPECT_EQ(clip->numberLabel(lone + 1), nullptr);
        // A press far to the right changes nothing, since there is no other tick to go to.
        tap(clip->track(), clip->track().globalToLocal(clip->localToGlobal({250, 0})));
        EXPECT_EQ(clip->Value(), lone);
        // A new scale replaces the numbers of the old one.
        const int before = clip->numChildren();
        clip->SetupTheSlider(-2, 2);
        // The single old number goes and five new ones, -2 to 2, come: 5 - 1 = 4 more children.
        // The value moves to the new middle, 0.
        EXPECT_EQ(clip->numChildren(), before + 4);
        EXPECT_EQ(clip->Value(), 0);
        EXPECT_EQ(clip->numberLabel(lone), nullptr);
    }
}

}  // namespace
}  // namespace nimbrel::testing

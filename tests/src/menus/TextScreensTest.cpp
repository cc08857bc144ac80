// The about and credits screens: the text box fitted to the screen's aspect, the scroll bar in
// both directions, the credits' automatic scroll and what stops it, and Back.

#include <gtest/gtest.h>

#include "screens/DisplayFixture.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/events/NavigationEvent.h"
#include "src/screens/AboutScreen.h"
#include "src/screens/CreditScreen.h"

namespace nimbrel::testing {
namespace {

using GC = GameConstants;

// Builds 160 lines of text, two for each of 80 sections. The scroll tests need that length: one of
// them asserts a scroll range above 1000 before it measures speed.
std::string longText() {
    std::string t;
    for (int i = 1; i <= 80; ++i)
        t += "Section " + std::to_string(i) + "\nSomeone, a role\n";
    return t;
}

// Puts both text screens on one stage with the same text but activates neither, so each test
// decides which is shown and when. One listener collects the ids from both, which lets a test
// check their order across the screens.
class TextScreenFixture : public DisplayFixture {
  protected:
    std::vector<std::uint32_t> requests;
    std::shared_ptr<AboutScreen> about;
    std::shared_ptr<CreditScreen> credits;

    void SetUp() override {
        DisplayFixture::SetUp();
        about = std::make_shared<AboutScreen>(*context, longText());
        credits = std::make_shared<CreditScreen>(*context, longText());
        app->stage().addChild(about);
        app->stage().addChild(credits);
        app->stage().addEventListener(NavigationEvent::CHANGE_SCREEN, [this](engine::Event& e) {
            requests.push_back(e.as<NavigationEvent>()->params().id);
        });
    }
    void TearDown() override {
        about.reset();
        credits.reset();
        DisplayFixture::TearDown();
    }
    // Sends enter-frame events straight to the stage in steps of 1/60 second. The frame count is
    // rounded to the nearest whole, so split times add up: 150, 149.9 and 0.1 seconds give 9000,
    // 8994 and 6 frames, exactly the 18000 of 300 seconds.
    void seconds(double s) {
        for (int i = 0, n = static_cast<int>(std::lround(s * 60)); i < n; ++i)
            app->stage().broadcastEnterFrame(1.0 / 60);
    }
};

TEST_F(TextScreenFixture, TheTextBoxIsFittedToTheScreensAspect) {
    // 1024x768 and 2048x1536 share the 4:3 shape and must give the same box, so the fit depends on
    // the ratio and not on the pixel count. 1280x800 lies between 4:3 and 16:9, and so do its
    // height and position.
    const struct {
        std::uint32_t width, height;
        double boxHeight, y;
    } cases[] = {
        {1920, 1080, 290, 173}, {1024, 768, 390, 230}, {2048, 1536, 390, 230}, {1280, 800, 324, 192}};
    for (const auto& c : cases) {
        // The size is changed after the screens were built, so the box has to be fitted on
        // activation. That is also why each pass ends with a deactivate: the next size needs a
        // fresh activation.
        data().currentScreenWidth = c.width;
        data().currentScreenHeight = c.height;
        for (TextScreen* s :
             {static_cast<TextScreen*>(about.get()), static_cast<TextScreen*>(credits.get())}) {
            s->activate();
            EXPECT_EQ(s->textBox().boxHeight(), c.boxHeight) << c.width << "x" << c.height;
            EXPECT_EQ(s->textBox().y(), c.y) << c.width << "x" << c.height;
            EXPECT_EQ(s->textBox().x(), 300);
            EXPECT_EQ(s->textBox().boxWidth(), 450);
            s->deactivate();
        }
    }
}

TEST_F(TextScreenFixture, TheTextBoxIsOnTheScreenOnlyWhileItIsShownAndOnTop) {
    // The box object exists from construction but has no parent until the screen is activated.
    EXPECT_EQ(about->textBox().parent(), nullptr);
    about->activate();
    EXPECT_TRUE(about->visible());
    EXPECT_EQ(about->childIndex(&about->textBox()), about->numChildren() - 1);
    about->deactivate();
    EXPECT_FALSE(about->visible());
    EXPECT_EQ(about->textBox().parent(), nullptr);
}

TEST_F(TextScreenFixture, TheCreditsReachTheirEndAfter300Seconds) {
    credits->activate();
    const double max = credits->textBox().maxVerticalScrollPosition();
    // A short range would make the half-way check, with its tolerance of 1, prove very little.
    ASSERT_GT(max, 1000);
    EXPECT_EQ(credits->textBox().verticalScrollPosition(), 0);
    seconds(150);
    EXPECT_NEAR(credits->textBox().verticalScrollPosition(), max / 2, 1);
    seconds(149.9);
    // Six frames remain at this point, so a scroll that ran too fast and was already resting at
    // the end would fail here.
    EXPECT_LT(credits->textBox().verticalScrollPosition(), max);
    seconds(0.1);
    EXPECT_EQ(credits->textBox().verticalScrollPosition(), max);
    seconds(1.0 / 60);  // the thumb follows on the next frame
    // The thumb's top travels 240 units down from y 250. The scroll fraction sets its place: a
    // fraction of 1 gives 490, and one half gives 370.
    EXPECT_EQ(credits->thumb().y(), 250 + 240);
    // Shown again, they start again from the top.
    credits->deactivate();
    credits->activate();
    EXPECT_EQ(credits->textBox().verticalScrollPosition(), 0);
    EXPECT_TRUE(credits->textBox().isScrolling());
    // The about text does not scroll by itself.
    about->activate();
    seconds(5);
    EXPECT_EQ(about->textBox().verticalScrollPosition(), 0);
}

TEST_F(TextScreenFixture, ATouchOnTheBarStopsTheAutomaticScrollForGood) {
    credits->activate();
    seconds(10);
    const engine::Point onTrack{credits->track().x() + 5, 400};
    touch(engine::TouchPhase::Began, onTrack);
    touch(engine::TouchPhase::Ended, onTrack);
    const double at = credits->textBox().verticalScrollPosition();
    // The touch becomes the middle of the thumb, so half its height is taken off before dividing
    // by the 240 units of travel. With a thumb 20 high, y 400 would give (400 - 250 - 10) / 240,
    // about 0.58 of the range, which is then rounded up to a whole position.
    const double f = (400 - 250 - credits->thumb().height() / 2) / 240;
    EXPECT_EQ(at, std::ceil(f * credits->textBox().maxVerticalScrollPosition()));
    // A running automatic scroll would cover a fifth of the range in these 60 seconds, so an
    // unchanged position shows that it did not resume after the touch ended.
    seconds(60);
    EXPECT_EQ(credits->textBox().verticalScrollPosition(), at);
    EXPECT_FALSE(credits->textBox().isScrolling());
}

TEST_F(TextScreenFixture, TheBarAboveItsRangeGivesTheStartAndBelowItTheEnd) {
    about->activate();
    const double x = about->track().x() + 5;
    // One unit inside each edge keeps the touch on the track itself, while the thumb's middle
    // would leave its range. The position must then be held at 0 or at the maximum.
    const double top = about->track().y() + 1;
    const double bottom = about->track().bounds(nullptr).bottom() - 1;
    touch(engine::TouchPhase::Began, {x, bottom});
    EXPECT_EQ(about->textBox().verticalScrollPosition(), about->textBox().maxVerticalScrollPosition());
    // The finger has not been lifted since the first touch, so this jump from end to start also
    // covers dragging.
    touch(engine::TouchPhase::Moved, {x, top});
    EXPECT_EQ(about->textBox().verticalScrollPosition(), 0);
    touch(engine::TouchPhase::Ended, {x, top});
    // The thumb follows the text on the next frame.
    about->textBox().setVerticalScrollPosition(about->textBox().maxVerticalScrollPosition() / 2);
    seconds(1.0 / 60);
    EXPECT_EQ(about->thumb().y(), 250 + 120);
}

TEST_F(TextScreenFixture, BackLeavesForTheTitleOrTheOptions) {
    about->activate();
    tap(about->backButton());
    credits->activate();
    tap(credits->backButton());
    EXPECT_EQ(requests, (std::vector<std::uint32_t>{GC::TITLE, GC::OPTION}));
    for (TextScreen* s : {static_cast<TextScreen*>(about.get()), static_cast<TextScreen*>(credits.get())}) {
        EXPECT_FALSE(s->visible());
        EXPECT_FALSE(s->touchable());
        EXPECT_FALSE(s->listening());
    }
    // Nothing was cleared beforehand, so two sounds for two Back taps also means that activating
    // the screens is silent.
    EXPECT_EQ(played().size(), 2u);
    for (const auto& p : played())
        EXPECT_EQ(p.substr(0, 3), "Hit");
}

}  // namespace
}  // namespace nimbrel::testing

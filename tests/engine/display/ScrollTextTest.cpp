// The scrolling text box: its scroll range, the animated scroll, dragging, and drawing only the
// part of the text inside the box.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "engine/display/ScrollText.h"
#include "engine/display/Stage.h"
#include "engine/gfx/SdlRenderer.h"

namespace engine {
namespace {

// The last line gets no line break, so the text has exactly n lines and no empty one that would
// lengthen the scroll range.
std::string manyLines(int n) {
    std::string t;
    for (int i = 1; i <= n; ++i)
        t += "Line number " + std::to_string(i) + (i < n ? "\n" : "");
    return t;
}

// The box covers x 100..400 and y 200..300 on the stage, and the tests' touch points and pixel
// ranges depend on this. It has to be on the stage, because the enter-frame broadcast is what
// moves an animated scroll.
class ScrollTextFixture : public ::testing::Test {
  protected:
    std::shared_ptr<Stage> stage = std::make_shared<Stage>();
    std::shared_ptr<ScrollText> box =
        std::make_shared<ScrollText>(300, 100, manyLines(40), "Sans", 20, kBlack);

    void SetUp() override {
        box->setPosition(100, 200);
        stage->addChild(box);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            stage->broadcastEnterFrame(1.0 / 60);
    }
};

TEST_F(ScrollTextFixture, PositionsStayBetweenTheStartAndTheLastLine) {
    const double content = box->contentHeight();
    // A loose lower bound of 600, as the real line height depends on the font in use.
    ASSERT_GT(content, 40 * 15);  // forty lines of a 20-point font
    EXPECT_DOUBLE_EQ(box->maxVerticalScrollPosition(), content - 100);
    const double max = box->maxVerticalScrollPosition();
    // Values outside the range are clamped to its ends. NaN compares false with everything, so it
    // would slip through a plain clamp and needs a defined result, the start.
    const struct {
        double in, out;
    } cases[] = {{50, 50},
                 {-10, 0},
                 {max + 500, max},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), max}};
    for (const auto& c : cases) {
        box->setVerticalScrollPosition(c.in);
        EXPECT_DOUBLE_EQ(box->verticalScrollPosition(), c.out) << c.in;
    }
    // Text that fits has nowhere to scroll.
    box->setText("short");
    EXPECT_EQ(box->maxVerticalScrollPosition(), 0);
    EXPECT_EQ(box->verticalScrollPosition(), 0);
}

TEST_F(ScrollTextFixture, WrappingMakesMoreLinesInANarrowerBox) {
    box->setText("one two three four five six seven eight nine ten eleven twelve");
    const double wide = box->contentHeight();
    box->setBoxSize(60, 100);
    EXPECT_GT(box->contentHeight(), 3 * wide);
}

TEST_F(ScrollTextFixture, AnAnimatedScrollEndsExactlyOnTime) {
    const double max = box->maxVerticalScrollPosition();
    box->scrollToVerticalPosition(max, 10);
    // Ten seconds at 60 frames are 600 steps. After 599 the scroll must still be running, and step
    // 600 must land on the target itself despite the rounding in the summed times.
    frames(300);  // 5 s: half way, linearly
    EXPECT_NEAR(box->verticalScrollPosition(), max / 2, 1e-6);
    frames(299);
    EXPECT_TRUE(box->isScrolling());
    EXPECT_LT(box->verticalScrollPosition(), max);
    frames(1);
    EXPECT_FALSE(box->isScrolling());
    EXPECT_DOUBLE_EQ(box->verticalScrollPosition(), max);
}

TEST_F(ScrollTextFixture, ATouchStopsTheScrollAndADragMovesTheText) {
    box->setVerticalScrollPosition(100);
    box->scrollToVerticalPosition(box->maxVerticalScrollPosition(), 10);
    frames(60);
    // The touch falls inside the box and stops the scroll at once; the 60 frames after it show
    // that it does not resume while the finger rests.
    stage->processTouch(1, TouchPhase::Began, {200, 250}, 0);
    EXPECT_FALSE(box->isScrolling());
    const double at = box->verticalScrollPosition();
    frames(60);
    EXPECT_EQ(box->verticalScrollPosition(), at);
    // Dragging up by 30 points shows text 30 points further on.
    stage->processTouch(1, TouchPhase::Moved, {200, 220}, 10);
    EXPECT_DOUBLE_EQ(box->verticalScrollPosition(), at + 30);
    stage->processTouch(1, TouchPhase::Ended, {200, 220}, 20);
}

TEST_F(ScrollTextFixture, OnlyTheTextInsideTheBoxIsDrawn) {
    stage->setColor(0xFFFFFF);
    // Counts the rows with at least one dark pixel across the box's width; the break keeps a row
    // from counting twice. The stage is made white first so that only the black text is dark.
    const auto darkRows = [&](int from, int to) {
        OffscreenRenderer r(1024, 768);
        stage->draw(r);
        const Bitmap b = r.snapshot();
        int rows = 0;
        for (int y = from; y < to; ++y)
            for (int x = 100; x < 400; ++x)
                if (b.pixel(x, y).r < 128) {
                    ++rows;
                    break;
                }
        return rows;
    };
    EXPECT_GT(darkRows(200, 300), 20);
    EXPECT_EQ(darkRows(0, 200), 0);
    EXPECT_EQ(darkRows(300, 768), 0);
    // At the end the last line shows at the bottom, and still nothing outside the box.
    box->setVerticalScrollPosition(box->maxVerticalScrollPosition());
    EXPECT_GT(darkRows(260, 300), 5);
    EXPECT_EQ(darkRows(300, 768), 0);
}

}  // namespace
}  // namespace engine

// The tutorial overlay on its own: what each step shows, the arrows, the finger's motion, the
// scrolling target area and the recorded attempt state.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "src/Data.h"
#include "src/layers/TutLayer.h"
#include "support/ShellFixture.h"

namespace nimbrel {
namespace {

// Drives a bare tutorial layer through its steps and checks what each step leaves on the stage.
// Setup stocks the shared data with predictable texts, puts the layer on the stage and then
// initialises it. Tests pick a step through the show helper and read back positions, visibility
// and flags. Those about motion also unpause the layer, give it a speed and step the application's
// frames, since the finger and the target area move with the clock. The layer is shared within a
// test, so leftovers of one step can surface in the next.
class TutLayerTest : public testing::ShellFixture {
  protected:
    std::shared_ptr<TutLayer> layer;
    void SetUp() override {
        ShellFixture::SetUp();
        data().tutorialTexts.clear();
        // Counting from 1 puts "text n" at index n - 1, so a test can build the expected text from
        // the step number alone: step 12 reads entry 11, "text 12".
        for (int i = 1; i <= 27; ++i)
            data().tutorialTexts.push_back("text " + std::to_string(i));
        layer = std::make_shared<TutLayer>(*context);
        app->stage().addChild(layer);
        layer->init();
    }
    // As the tutorial goes from bubble to bubble: the shown one is dismissed first.
    void show(std::uint32_t step) {
        layer->hideBubble();
        // The step number must be set before nextSeq, which shows the bubble of the current number
        // and does not advance it.
        layer->setSeqNo(step);
        layer->nextSeq();
    }
    // Polls all four arrow slots rather than trusting arrowCount, so a stray third or fourth arrow
    // would be counted too.
    int visibleArrows() const {
        int n = 0;
        for (int i = 0; i < 4; ++i)
            n += layer->arrow(i).visible() ? 1 : 0;
        return n;
    }
    static double deg(const engine::DisplayObject& o) { return o.rotation() * 180 / std::numbers::pi; }
};

TEST_F(TutLayerTest, InitShowsStepOnePausedWithItsBubbleAndNoTargetArea) {
    // Setup has already run init once. Dirtying the state first, with a step that shows a target
    // area, proves that a second init resets everything instead of just finding defaults.
    show(12);
    layer->setIsPaused(false);
    layer->setHasPassedReachArea(true);
    layer->setSpeed(4);
    layer->init();
    EXPECT_EQ(layer->seqNo(), 1u);
    EXPECT_TRUE(layer->isPaused());
    EXPECT_FALSE(layer->hasPassedReachArea());
    EXPECT_EQ(layer->speed(), 0);
    EXPECT_TRUE(layer->bubble().visible());
    EXPECT_EQ(layer->text().text(), "text 1");
    EXPECT_FALSE(layer->isReachArea());
    EXPECT_EQ(visibleArrows(), 1);
}

TEST_F(TutLayerTest, EachStepPlacesItsBubbleArrowsFingerAndTargetArea) {
    struct Row {
        std::uint32_t step;
        double bubbleX, bubbleY, arrowX, arrowY, arrowDeg;
        double fingerX, fingerY, fingerDeg;
        double areaX, areaY;
        bool areaShown;
        int arrows;
        double secondX, secondY, secondDeg;
    };
    // Order matters, as all rows run on one layer. Step 8 follows step 3, so it also checks that
    // the finger's 55 degrees and the area at (200, 100) go back to zero and that the area is
    // hidden again.
    const std::vector<Row> rows = {
        {1, 350, 300, 300, 400, 180, 1200, 0, 0, 0, 0, false, 1, 0, 0, 0},
        {3, 400, 130, 810, 180, -30, 980, 110, 55, 200, 100, true, 1, 0, 0, 0},
        {8, 300, 150, 1200, 133, -90, 1200, 0, 0, 0, 0, false, 2, 720, 50, 180},
        {12, 400, 200, 200, 240, 180, 80, 235, 125, 380, 548, true, 1, 0, 0, 0},
        {15, 300, 400, 110, 590, 90, 935, 695, 305, 628, 548, true, 2, 966, 590, 90},
        // Step 16 places its target area without showing it.
        {16, 300, 150, 470, 133, -90, 1200, 0, 0, 220, 548, false, 2, 230, 15, 0},
        {24, 200, 130, 880, 175, 180, 770, 120, 55, 705, 100, true, 2, 545, 590, 90},
        {27, 300, 90, 1200, 200, 0, 1200, 0, 0, 0, 0, false, 1, 0, 0, 0},
    };
    for (const Row& r : rows) {
        show(r.step);
        SCOPED_TRACE("step " + std::to_string(r.step));
        EXPECT_EQ(layer->bubble().x(), r.bubbleX);
        EXPECT_EQ(layer->bubble().y(), r.bubbleY);
        EXPECT_EQ(layer->text().x(), r.bubbleX + 25);
        EXPECT_EQ(layer->text().y(), r.bubbleY + 10);
        EXPECT_EQ(layer->text().text(), "text " + std::to_string(r.step));
        EXPECT_EQ(layer->arrow(0).x(), r.arrowX);
        EXPECT_EQ(layer->arrow(0).y(), r.arrowY);
        // Angles are compared with a tolerance because they are converted from radians; positions
        // are set outright and must match exactly.
        EXPECT_NEAR(deg(layer->arrow(0)), r.arrowDeg, 1e-9);
        EXPECT_EQ(layer->finger().x(), r.fingerX);
        EXPECT_EQ(layer->finger().y(), r.fingerY);
        EXPECT_NEAR(deg(layer->finger()), r.fingerDeg, 1e-9);
        EXPECT_EQ(layer->reachArea().x(), r.areaX);
        EXPECT_EQ(layer->reachArea().y(), r.areaY);
        EXPECT_EQ(layer->isReachArea(), r.areaShown);
        EXPECT_EQ(visibleArrows(), r.arrows);
        // In rows with one arrow the second arrow's numbers are only filler, so they are not
        // compared.
        if (r.arrows == 2) {
            EXPECT_EQ(layer->arrow(1).x(), r.secondX);
            EXPECT_EQ(layer->arrow(1).y(), r.secondY);
            EXPECT_NEAR(deg(layer->arrow(1)), r.secondDeg, 1e-9);
        }
        // The target-area rectangle follows the image.
        const auto bounds = layer->getReachAreaBounds();
        EXPECT_EQ(bounds.x, r.areaX);
        EXPECT_EQ(bounds.y, r.areaY);
        EXPECT_EQ(bounds.width, layer->reachArea().texture().width());
    }
}

TEST_F(TutLayerTest, NeverAThirdOrFourthArrowWhateverTheOrderOfShowingAndHiding) {
    const std::set<std::uint32_t> twoArrows = {8, 11, 15, 16, 21, 22, 24, 25};
    for (std::uint32_t step = 1; step <= 27; ++step) {
        layer->setSeqNo(step);
        // Read before nextSeq, so the count has to follow from the step number and not from what
        // is on show.
        EXPECT_EQ(layer->arrowCount(), twoArrows.count(step) ? 2 : 1) << step;
        // Each round shows twice in a row, by nextSeq and then showBubble, before hiding. The
        // second round repeats this after a hide, which would expose arrows that pile up or fail
        // to return.
        for (int round = 0; round < 2; ++round) {
            layer->nextSeq();
            layer->showBubble();
            EXPECT_FALSE(layer->arrow(2).visible()) << step;
            EXPECT_FALSE(layer->arrow(3).visible()) << step;
            EXPECT_EQ(visibleArrows(), layer->arrowCount()) << step;
            layer->hideBubble();
            EXPECT_EQ(visibleArrows(), 0) << step;
        }
    }
}

TEST_F(TutLayerTest, HidingTheBubbleKeepsTheTargetAreaForTheAttempt) {
    show(6);
    layer->hideBubble();
    EXPECT_FALSE(layer->bubble().visible());
    EXPECT_FALSE(layer->text().visible());
    EXPECT_FALSE(layer->finger().visible());
    EXPECT_TRUE(layer->isReachArea());
    // The next step hides it again.
    show(8);
    EXPECT_FALSE(layer->isReachArea());
}

TEST_F(TutLayerTest, TheFingerRocksInItsStepsAndStandsStillInTheOthers) {
    show(3);  // (980, 110) to (1000, 140) and back, half a second each way
    runUntil(app->clock().nowMs() + 500);
    // At about 60 frames a second the finger averages some 0.7 px in x and 1 px in y per frame, so
    // the tolerances allow for roughly two frames of timing.
    EXPECT_NEAR(layer->finger().x(), 1000, 1.5);
    EXPECT_NEAR(layer->finger().y(), 140, 2);
    runUntil(app->clock().nowMs() + 500);
    EXPECT_NEAR(layer->finger().x(), 980, 1.5);
    EXPECT_NEAR(layer->finger().y(), 110, 2);

    show(12);  // a still finger, even straight after a moving one
    // Ninety frames last about a second and a half, longer than step 3's full one-second rocking,
    // so motion left over from it would show.
    for (int i = 0; i < 90; ++i) {
        app->stepFrame();
        ASSERT_EQ(layer->finger().x(), 80);
        ASSERT_EQ(layer->finger().y(), 235);
    }
}

TEST_F(TutLayerTest, TheTargetAreaScrollsWithTheGroundOnlyWhileUnpaused) {
    const double parallax = std::stod(data().parallax[3]);
    // The expected shift is rounded up to a whole pixel. Were the parallax 1, speed 3 over 16.66
    // ms would give 1.5 and so move 2 px; speed 0 gives 0.
    const auto stepFor = [parallax](double speed, double ms) {
        return std::ceil(speed * parallax * ms / 16.66 / 2);
    };
    show(3);
    layer->setSpeed(3);
    app->runFrames(10);  // paused: it stands still
    EXPECT_EQ(layer->reachArea().x(), 200);
    layer->setIsPaused(false);
    app->stepFrame();  // the first unpaused frame has no time before it
    EXPECT_EQ(layer->reachArea().x(), 200);
    const double t0 = app->clock().nowMs();
    app->stepFrame();
    const double t1 = app->clock().nowMs();
    EXPECT_EQ(layer->reachArea().x(), 200 - stepFor(3, t1 - t0));
    // Paused for a second: the next unpaused frame covers the whole pause.
    layer->setIsPaused(true);
    app->runFrames(60);
    layer->setIsPaused(false);
    app->stepFrame();
    // The gap is measured from t1, the last unpaused frame, and rounded up once. Adding up a
    // rounded step for each paused frame could give a larger shift.
    EXPECT_EQ(layer->reachArea().x(), 200 - stepFor(3, t1 - t0) - stepFor(3, app->clock().nowMs() - t1));
    EXPECT_FALSE(layer->hasPassedReachArea());
    // The cap of 200 frames makes a missing flag fail the test instead of looping forever.
    for (int i = 0; i < 200 && !layer->hasPassedReachArea(); ++i)
        app->stepFrame();
    EXPECT_TRUE(layer->hasPassedReachArea());
    EXPECT_LE(layer->reachArea().x(), 0);
    // The flag is expected in the frame in which the left edge reaches zero, so the overshoot
    // stays below one frame's shift; the extra 1 is slack.
    EXPECT_GT(layer->reachArea().x(), -stepFor(3, engine::Application::kFrameMs) - 1);
}

TEST_F(TutLayerTest, AHiddenTargetAreaStillScrollsAndCanBePassed) {
    show(16);
    layer->setIsPaused(false);
    layer->setSpeed(6);
    // This frame only gives the scrolling a time to measure from; the area starts moving in the
    // loop.
    app->stepFrame();
    for (int i = 0; i < 200 && !layer->hasPassedReachArea(); ++i)
        app->stepFrame();
    EXPECT_TRUE(layer->hasPassedReachArea());
    EXPECT_FALSE(layer->isReachArea());
}

TEST_F(TutLayerTest, AStillGroundLeavesTheTargetAreaInPlaceAfterALongPause) {
    show(6);
    // No speed is set here, so the one from init, 0, still holds, and even 20 seconds of elapsed
    // time must not shift the area from step 6's x of 640.
    runUntil(app->clock().nowMs() + 20000);
    layer->setIsPaused(false);
    app->runFrames(5);
    EXPECT_EQ(layer->reachArea().x(), 640);
}

TEST_F(TutLayerTest, RecordedPositionsAndModeAreTruncatedToWholeNumbers) {
    // The negative row tells truncation from rounding down: -3.9 becomes -3, where a floor would
    // give -4. Likewise 180.7 becomes 180, not 181.
    const std::vector<std::pair<double, std::int32_t>> rows = {
        {180.7, 180}, {-3.9, -3}, {640, 640}, {0.2, 0}};
    for (const auto& [stored, restored] : rows) {
        layer->setRavenX(stored);
        layer->setRavenY(stored);
        layer->setRavenMode(stored);
        EXPECT_EQ(layer->ravenX(), restored) << stored;
        EXPECT_EQ(layer->ravenY(), restored) << stored;
        EXPECT_EQ(layer->ravenMode(), restored) << stored;
    }
    layer->setLastSpeed(1234.5);  // reals are kept as they are
    EXPECT_EQ(layer->lastSpeed(), 1234.5);
}

}  // namespace
}  // namespace nimbrel

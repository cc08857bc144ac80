/*
 * Draws the tutorial overlay from a fixed table with one row per step. The step number selects the
 * row: setSeqNo() stores it, and nextSeq() then places and shows what the row holds, so the two
 * are called in that order. Between bubbles, a frame listener scrolls the target area left and
 * raises a flag once it reaches the border. The pause flag holds that scrolling still, and the
 * recorded raven values are merely kept here for others to read.
 */
#include "src/layers/TutLayer.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Numbers.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameContext.h"

namespace nimbrel {

namespace {

// Unused fingers and arrows are parked at this x rather than hidden: showBubble() makes the finger
// visible in every step and relies on the table to keep it out of sight.
constexpr double OFF = TutLayer::OFF_STAGE_X;

using Place = TutLayer::Place;
using StepLayout = TutLayer::StepLayout;

constexpr Place BAR_ARROW = {545, 590, 90};  // points at the wind gauge

// Row n is step n + 1: bubble, first arrow, arrows shown, finger, finger moves, target area,
// target area shown, second arrow.
const std::array<StepLayout, TutLayer::STEPS> LAYOUT = {{
    {{350, 300}, {300, 400, 180}, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
    {{300, 150}, {470, 133, -90}, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
    {{400, 130}, {810, 180, -30}, 1, {980, 110, 55}, true, {200, 100}, true, {}},
    {{400, 130}, {810, 180, -30}, 1, {980, 110, 55}, true, {200, 100}, true, {}},
    {{300, 150}, {470, 133, -90}, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
    {{400, 300}, {810, 340, 0}, 1, {980, 340, 55}, true, {640, 100}, true, {}},
    {{400, 300}, {810, 340, 0}, 1, {980, 340, 55}, true, {640, 100}, true, {}},
    {{300, 150}, {OFF, 133, -90}, 2, {OFF, 0, 0}, false, {0, 0}, false, Place{720, 50, 180}},
    {{400, 150}, {840, 270, 40}, 1, {980, 340, 55}, false, {650, 300}, true, {}},
    {{400, 150}, {840, 270, 40}, 1, {980, 340, 55}, false, {650, 300}, true, {}},
    {{300, 150}, {470, 133, -90}, 2, {OFF, 0, 0}, false, {0, 0}, false, Place{720, 50, 180}},
    {{400, 200}, {200, 240, 180}, 1, {80, 235, 125}, false, {380, 548}, true, {}},
    {{400, 200}, {200, 240, 180}, 1, {80, 235, 125}, false, {380, 548}, true, {}},
    {{300, 150}, {OFF, 133, -90}, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
    {{300, 400}, {110, 590, 90}, 2, {935, 695, 305}, false, {628, 548}, true, Place{966, 590, 90}},
    {{300, 150}, {470, 133, -90}, 2, {OFF, 0, 0}, false, {220, 548}, false, Place{230, 15, 0}},
    {{300, 90}, {OFF, 590, 90}, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
    {{300, 110}, {680, 375, 180}, 1, {580, 320, 55}, true, {500, 300}, true, {}},
    {{300, 110}, {680, 375, 180}, 1, {580, 320, 55}, true, {500, 300}, true, {}},
    {{300, 90}, BAR_ARROW, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
    {{300, 110}, {880, 375, 180}, 2, {770, 320, 55}, true, {705, 300}, true, BAR_ARROW},
    {{300, 110}, {880, 375, 180}, 2, {770, 320, 55}, true, {705, 300}, true, BAR_ARROW},
    {{300, 90}, BAR_ARROW, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
    {{200, 130}, {880, 175, 180}, 2, {770, 120, 55}, true, {705, 100}, true, BAR_ARROW},
    {{200, 130}, {880, 175, 180}, 2, {770, 120, 55}, true, {705, 100}, true, BAR_ARROW},
    {{300, 90}, {OFF, 200, 0}, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
    {{300, 90}, {OFF, 200, 0}, 1, {OFF, 0, 0}, false, {0, 0}, false, {}},
}};

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// Where the ground band starts on the stage: a target box that would reach below it takes the
// low shape, which ends there.
constexpr double kGroundTop = 684;

// A missing texture throws here, so a bad atlas stops the overlay from being constructed instead
// of failing at some later step.
std::shared_ptr<engine::Image> image(std::string_view name, double x, double y) {
    auto t = Assets::getLayer4Atlas().texture(name);
    if (!t) throw std::runtime_error("tutorial overlay: no texture " + std::string(name));
    auto img = std::make_shared<engine::Image>(*t);
    img->setPosition(x, y);
    img->setTouchable(false);
    return img;
}

void place(engine::DisplayObject& o, const Place& p) {
    o.setPosition(p.x, p.y);
    o.setRotation(radians(p.degrees));
}

}  // namespace

// Steps count from 1 and rows from 0: step 27 reads row 26. Step 0 and anything above 27 give
// null, which callers treat as "nothing to show".
const TutLayer::StepLayout* TutLayer::layout(std::uint32_t step) {
    if (step < 1 || step > STEPS) return nullptr;
    return &LAYOUT[step - 1];
}

TutLayer::TutLayer(GameContext& context) : app_(context.app()), data_(context.data()) {
    // Drawing order: arrows, finger, target area, bubble, text. Touches pass through the
    // overlay to the gameplay screen below.
    setTouchable(false);
    for (std::size_t i = 0; i < arrows_.size(); ++i) {
        arrows_[i] = image("arrow", 300 + 20.0 * double(i), 400 + 20.0 * double(i));
        arrows_[i]->setRotation(std::numbers::pi);
        arrows_[i]->setVisible(false);
        addChild(arrows_[i]);
    }
    finger_ = image("Finger", OFF, 0);
    addChild(finger_);
    reachArea_ = image("reachArea", 0, 0);
    tallArea_ = reachArea_->texture();
    // This image is made only to fetch the low texture; it is never added to the layer. One
    // reachArea_ object serves both shapes by swapping textures in nextSeq().
    lowArea_ = image("reachAreaLow", 0, 0)->texture();
    reachArea_->setVisible(false);
    addChild(reachArea_);
    bubble_ = image("tutorialBox", 350, 300);
    addChild(bubble_);
    text_ = std::make_shared<engine::TextField>(bubble_->width() - 60, bubble_->height() - 20, "",
                                                "MyFontName", 18, 0xFFFFFF);
    // The 25 and 10 point inset is repeated in nextSeq(), which moves the text along with the
    // bubble; change both together.
    text_->setPosition(bubble_->x() + 25, bubble_->y() + 10);
    text_->setTouchable(false);
    addChild(text_);
}

// The finger's tweens hold it weakly and end by themselves once it is gone.
TutLayer::~TutLayer() = default;

// Only the number and the arrow count change here; the screen keeps the former step until
// nextSeq() runs. A number without a row falls back to one arrow.
void TutLayer::setSeqNo(std::uint32_t v) {
    seqNo_ = v;
    const StepLayout* row = layout(v);
    arrowCount_ = row ? row->arrows : 1;
}

// The fraction is dropped, so 412.9 is kept as 412 and -3.7 as -3; a replayed attempt can start up
// to a point away from the recorded place.
void TutLayer::setRavenX(double v) {
    ravenX_ = engine::toInt32(v);
}

void TutLayer::setRavenY(double v) {
    ravenY_ = engine::toInt32(v);
}

void TutLayer::setRavenMode(double v) {
    ravenMode_ = engine::toInt32(v);
}

// Can be called again to restart the tutorial. The step number must be set before nextSeq(), which
// reads it to find its row.
void TutLayer::init() {
    setSeqNo(1);
    isPaused_ = true;
    arrowCount_ = 1;
    nextSeq();
    // A second listener would scroll the target area twice per frame, so a restart keeps the first
    // one.
    if (!frameHandlerInstalled_) {
        addEventListener(engine::Event::ENTER_FRAME, [this](engine::Event&) { scrollReachArea(); });
        frameHandlerInstalled_ = true;
    }
    hasPassedReachArea_ = false;
    speed_ = 0;
    // Showing only ever turns elements on, so everything is hidden first; otherwise a second arrow
    // left from an earlier run would stay beside step 1.
    hideBubble();
    showBubble();
}

void TutLayer::showBubble() {
    bubble_->setVisible(true);
    text_->setVisible(true);
    finger_->setVisible(true);
    const int shown = std::min(arrowCount_, MAX_ARROWS_SHOWN);
    for (int i = 0; i < shown; ++i)
        arrows_[static_cast<std::size_t>(i)]->setVisible(true);
    // The area has its own condition because a step without one still has a position in the table,
    // where it would otherwise appear.
    const StepLayout* row = layout(seqNo_);
    if (row && row->areaShown) reachArea_->setVisible(true);
}

// All four arrows are cleared whatever the current count, since the count may already belong to
// another step. The target area stays, as the player still has to reach it once the bubble is
// gone.
void TutLayer::hideBubble() {
    bubble_->setVisible(false);
    text_->setVisible(false);
    for (auto& a : arrows_)
        a->setVisible(false);
    finger_->setVisible(false);
}

// Despite its name this does not advance the step; it lays out the one already set. The area is
// hidden and its passed flag cleared before the row is looked up, so running past the last step
// leaves neither behind.
void TutLayer::nextSeq() {
    reachArea_->setVisible(false);
    hasPassedReachArea_ = false;
    const StepLayout* row = layout(seqNo_);
    if (!row) {
        hideBubble();
        return;
    }
    showBubble();
    bubble_->setPosition(row->bubble.x, row->bubble.y);
    text_->setPosition(row->bubble.x + 25, row->bubble.y + 10);
    arrows_[0]->setPosition(row->arrow.x, row->arrow.y);
    const auto& texts = data_.tutorialTexts;
    // Step 0 has already returned above, so the index cannot wrap around. A step with no text of
    // its own shows an empty bubble.
    text_->setText(seqNo_ <= texts.size() ? texts[seqNo_ - 1] : std::string());
    place(*finger_, row->finger);
    reachArea_->setPosition(row->area.x, row->area.y);
    // A box at y 548 keeps the tall shape only if that is at most 136 points high, because 548 +
    // 136 = 684; a bottom edge exactly on the ground line still counts as fitting.
    reachArea_->setTexture(row->area.y + tallArea_.height() > kGroundTop ? lowArea_ : tallArea_);
    arrows_[0]->setRotation(radians(row->arrow.degrees));
    // The finger must already be in its new place, because the motion takes its current position
    // as the starting point.
    startFingerMotion(row->fingerMoves);
    if (row->arrows == 2 && row->secondArrow) place(*arrows_[1], *row->secondArrow);
}

void TutLayer::startFingerMotion(bool moves) {
    auto& clock = app_.animationClock();
    // The old tween goes first, or it would keep pulling the finger toward the previous step's
    // place.
    clock.removeTweens(finger_.get());
    const double x = finger_->x(), y = finger_->y();
    auto tween = std::make_shared<engine::Tween>(finger_.get(), 0.5);
    if (!moves) {
        // A still finger: a tween onto its own place replaces any running motion.
        tween->moveTo(finger_, x, y);
    } else {
        // The direction depends on the side of the stage: a finger at (980, 110) swings to (1000,
        // 140) and back, half a second each way, while one left of 300 heads for the left border.
        if (x < 300)
            tween->moveTo(finger_, 0, y);
        else
            tween->moveTo(finger_, x + 20, y + 30);
        tween->setRepeatCount(0).setReverse(true);
    }
    clock.add(tween);
}

void TutLayer::scrollReachArea() {
    if (isPaused_) return;
    const double t = app_.clock().nowMs();
    const double elapsed = lastFrameTime_ ? t - *lastFrameTime_ : 0;
    lastFrameTime_ = t;
    const double parallax = engine::toNumber(data_.parallax.size() > 3 ? data_.parallax[3] : std::string());
    // The step is rounded up to whole points: speed 9, parallax 1 and 16.66 ms give 4.5, so the
    // box moves 5.
    const double step = std::ceil(speed_ * parallax * elapsed / 16.66 / 2);
    // A not-a-number step is dropped, since adding it would make x not-a-number for good and the
    // border test below could never succeed.
    if (!std::isnan(step)) reachArea_->setX(reachArea_->x() - step);
    // Steps without a target area place it at x 0 or thereabouts, so the flag carries meaning only
    // in steps that show one.
    if (reachArea_->x() <= 0) hasPassedReachArea_ = true;
}

engine::Rect TutLayer::getReachAreaBounds() const {
    return reachArea_->bounds(nullptr);
}

// This reads the visibility flag alone, so it stays true after the box has scrolled past the
// border.
bool TutLayer::isReachArea() const {
    return reachArea_->visible();
}

}  // namespace nimbrel

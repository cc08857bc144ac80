/*
 * Counts the score up on the game-over panel in equal shares, then shows the exact total.
 * setMultiplier and setScore prepare a game; from then on rollStep runs each frame and climbs
 * towards target(). While mates are left, a timed step animates the mate icon and takes one mate
 * off, which raises the target by one more score. When none is left the roll ends, with a particle
 * burst for a new best. A button press ends the roll early at the total and sends a navigation
 * request, and a touch on the score asks for the high-score check.
 */
#include "src/screens/GameOver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Numbers.h"
#include "engine/display/Touch.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/events/NavigationEvent.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {
constexpr double kStageWidth = 1024, kStageHeight = 768;
// The step in milliseconds and the tween in seconds last equally long. Change them together: a
// longer tween would be cut off by mateStep, a shorter one would leave the icon faded out until
// the step comes.
constexpr double kMateStepMs = 500;
constexpr double kMateTweenSeconds = 0.5;
constexpr double kBurstSeconds = 0.5;
// The mate icon's right edge and bottom edge, beside the multiplier's digits. It keeps this
// place from the panel's start through every mate step (and grows about its middle there), so
// it never jumps between the first frame and the first step.
constexpr double kMateRight = 804, kMateBottom = 466;
constexpr std::uint32_t kBlack = 0x000000;

engine::Texture screenTexture(std::string_view name) {
    auto t = Assets::getScreenAtlas().texture(name);
    if (!t) throw std::runtime_error("screen atlas: no texture " + std::string(name));
    return *t;
}

std::shared_ptr<HoverButton> hoverButton(std::string_view stem) {
    const std::string s(stem);
    return std::make_shared<HoverButton>(screenTexture(s + " 01"), "", screenTexture(s + " 03"),
                                         screenTexture(s + " 02"));
}

// A whole number as text ("42", never "-0").
std::string wholeText(double v) {
    char buf[48];
    // Adding 0.0 turns −0.0 into +0.0, and the floor keeps %.0f from rounding up: 41.7 gives "41".
    std::snprintf(buf, sizeof buf, "%.0f", std::floor(v) + 0.0);
    return buf;
}

SoundManager& sounds() {
    return SoundManager::getInstance();
}
}  // namespace

GameOver::GameOver(GameContext& context)
    : app_(context.app()),
      data_(context.data()),
      mateTimer_(context.app().timers(), kMateStepMs, [this] { mateStep(); }) {
    auto bg = std::make_shared<engine::Image>(screenTexture("game over screen/bg"));
    addChild(bg);

    burst_ = std::make_shared<engine::ParticleSystem>(Assets::getParticleConfig("HighScoreParticleXML"),
                                                      Assets::particleTexture());
    burst_->setPosition(kStageWidth / 2, kStageHeight / 2);
    addChild(burst_);
    app_.animationClock().add(burst_);

    levels_ = hoverButton("game over screen/Levels");
    levels_->setPosition(400, 480);
    levels_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { onButton(false); });
    addChild(levels_);
    restart_ = hoverButton("game over screen/Restart");
    restart_->setPosition(500, 480);
    restart_->addEventListener(engine::Event::TRIGGERED, [this](engine::Event&) { onButton(true); });
    addChild(restart_);

    auto title = std::make_shared<engine::Image>(screenTexture("game over screen/GameOverText"));
    title->setPosition((kStageWidth - title->width()) / 2, 150);
    addChild(title);

    scoreText_ = std::make_shared<engine::TextField>(360, 100, "0", "ScoreFamily", 95, kBlack);
    // Right-aligned in a box from x = 240 to 600, so a longer number grows to the left, away from
    // the multiplier.
    scoreText_->setHAlign(engine::HAlign::Right);
    scoreText_->setPosition(240, 390);
    addChild(scoreText_);
    multiplierText_ = std::make_shared<engine::TextField>(120, 100, "x0", "ScoreFamily", 95, kBlack);
    multiplierText_->setPosition(588, 390);
    addChild(multiplierText_);

    mateIcon_ = std::make_shared<engine::Image>(screenTexture("game over screen/mate"));
    placeMateIcon(kMateBottom);
    addChild(mateIcon_);

    scoreHeading_ = std::make_shared<engine::Image>(screenTexture("game over screen/score"));
    scoreHeading_->setPosition(420, 340);
    addChild(scoreHeading_);
    highScoreHeading_ = std::make_shared<engine::Image>(screenTexture("game over screen/highScore"));
    highScoreHeading_->setPosition(275, 335);
    highScoreHeading_->setVisible(false);
    addChild(highScoreHeading_);
}

GameOver::~GameOver() {
    // The clock belongs to the application, so the burst and a tween still moving the icon have to
    // be taken off it here.
    app_.animationClock().remove(burst_.get());
    app_.animationClock().removeTweens(mateIcon_.get());
}

void GameOver::placeMateIcon(double bottom) {
    // The scale goes back to 1 before the width and height are read, since a grown icon would
    // report its enlarged size and land too far left and too high.
    mateIcon_->setScale(1);
    mateIcon_->setAlpha(1);
    mateIcon_->setPosition(kMateRight - mateIcon_->width(), bottom - mateIcon_->height());
}

// One share of the score is counted without a mate step, so m = 3 leaves two steps. The roll reads
// both fields on each frame, so they must be set before its first one.
void GameOver::setMultiplier(std::int32_t m) {
    multiplierCount_ = m;
    matesLeft_ = m - 1;
    refreshMateDisplay();
}

void GameOver::refreshMateDisplay() {
    const std::int32_t n = matesLeft_;
    // Two mates left show "x2", one shows a bare "x", and from 0 down both text and icon are
    // hidden.
    if (n >= 2)
        multiplierText_->setText("x" + std::to_string(n));
    else if (n == 1)
        multiplierText_->setText("x");
    multiplierText_->setVisible(n >= 1);
    mateIcon_->setVisible(n >= 1);
}

void GameOver::setScore(std::int32_t s) {
    score_ = s;
    scoreText_->setText("0");
    counter_ = 0;

    // A best of 0 at the start of the game means there was nothing to beat; an unset best
    // (NaN) never compares greater.
    const bool best = static_cast<double>(finalScore()) > data_.lmHighScore && data_.currentHighScore != 0;
    // Equalling the best is not enough. The heading's visibility also serves as the flag that
    // rollStep reads at the end to decide on the burst.
    highScoreHeading_->setVisible(best);
    scoreHeading_->setVisible(!best);

    // The touch listener is added once and stays, while the roll listener is added afresh for each
    // roll because stopRoll clears its id.
    if (scoreTouchListener_ == 0)
        scoreTouchListener_ =
            scoreText_->addEventListener(engine::Event::TOUCH, [this](engine::Event& e) { onScoreTouch(e); });
    if (rollListener_ == 0)
        rollListener_ = addEventListener(engine::Event::ENTER_FRAME, [this](engine::Event&) { rollStep(); });
    rolling_ = true;

    sounds().stopSound("Score");
    if (data_.isSFXOn) sounds().playSound("Score");
}

// With score 100 and multiplier 3 the target is 100 × (3 − 2) = 100 at first, then 200 and 300 as
// matesLeft_ falls to 1 and 0. The product is taken in 64 bits, as a large score times the
// multiplier can exceed 32.
std::int64_t GameOver::target() const {
    return std::int64_t{score_} * (multiplierCount_ - matesLeft_);
}

void GameOver::rollStep() {
    if (counter_ < static_cast<double>(target())) {
        scoreText_->setText(wholeText(counter_));
        // Each step is a hundredth of the score, rounded up so the count stays whole: score 250
        // shows 0, 3, 6 and so on to 249. The counter then stands at 252, past the target; a
        // further share goes on from there, and finishRoll replaces the overshoot with the exact
        // total.
        counter_ = std::ceil(counter_ + score_ / 100.0);
        if (data_.isSFXOn) sounds().playSound("Score");
        return;
    }
    sounds().stopSound("Score");
    if (matesLeft_ >= 1) {
        // While a step is pending, frames wait for it.
        if (!mateTimer_.running()) startMateStep();
        return;
    }
    // Removing the frame listener first means the burst and its sound come once per roll.
    finishRoll();
    if (highScoreHeading_->visible()) {
        burst_->start();
        // The delayed call sits on the application's clock and may come due after the panel is
        // gone, so it holds the burst weakly.
        std::weak_ptr<engine::ParticleSystem> burst = burst_;
        app_.animationClock().delayCall(
            [burst] {
                if (auto p = burst.lock()) p->stop();
            },
            kBurstSeconds);
        if (data_.isSFXOn) sounds().playSound("NewHighscore");
    }
}

void GameOver::startMateStep() {
    mateTimer_.start();
    const double w = mateIcon_->texture().width(), h = mateIcon_->texture().height();
    auto tween = std::make_shared<engine::Tween>(mateIcon_.get(), kMateTweenSeconds);
    // Moving by half the icon's size while doubling it keeps its middle still: with w = 40, x goes
    // from 764 to 744 and the middle stays at 784. The texture's size is used because it doesn't
    // change with the scale.
    tween->scaleTo(mateIcon_, 2)
        .fadeTo(mateIcon_, 0)
        .moveTo(mateIcon_, kMateRight - 1.5 * w, kMateBottom - 1.5 * h);
    app_.animationClock().add(tween);
}

void GameOver::mateStep() {
    sounds().stopSound("RavenNest1");
    if (data_.isSFXOn) sounds().playSound("RavenNest1");
    // The tween goes before the icon is put back; one still running would move, grow and fade it
    // again.
    stopMateTween();
    placeMateIcon(kMateBottom);
    // This raises target() by one score, so the next frame's rollStep starts counting again.
    --matesLeft_;
    refreshMateDisplay();
}

void GameOver::stopMateTween() {
    app_.animationClock().removeTweens(mateIcon_.get());
}

void GameOver::finishRoll() {
    stopRoll();
    counter_ = static_cast<double>(finalScore());
    scoreText_->setText(std::to_string(finalScore()));
    mateIcon_->setVisible(false);
    multiplierText_->setVisible(false);
}

// Shared by the natural end and a button press. With the id back at 0, a second call removes
// nothing and the next setScore can listen again.
void GameOver::stopRoll() {
    if (rollListener_ != 0) removeEventListener(rollListener_);
    rollListener_ = 0;
    rolling_ = false;
}

void GameOver::onButton(bool restart) {
    stopRoll();
    if (mateTimer_.running()) {
        // Left running, the timer would call mateStep after the total is shown and change the mate
        // count and display again.
        mateTimer_.stop();
        // A step cut short leaves the icon grown and faded; put it back for the next game.
        stopMateTween();
        placeMateIcon(kMateBottom);
    }
    counter_ = static_cast<double>(finalScore());
    scoreText_->setText(std::to_string(finalScore()));
    mateIcon_->setVisible(false);
    multiplierText_->setVisible(false);
    sounds().stopSound("RavenNest1");
    sounds().stopSound("Score");

    using GC = GameConstants;
    if (!restart) {
        if (data_.isSFXOn) sounds().playSound("Hit" + std::to_string(random3()));
        NavigationEvent request({GC::TITLE_FROM_GAME, true});
        dispatchEvent(request);
    } else {
        if (data_.isSFXOn) sounds().playSound("BtnPress" + std::to_string(random3()));
        // Restart hides the panel before its request is handled; the other branch leaves the
        // visibility alone.
        setVisible(false);
        NavigationEvent request({GC::RESTART_GAME, true});
        dispatchEvent(request);
    }
}

void GameOver::onScoreTouch(engine::Event& e) {
    auto* te = e.as<engine::TouchEvent>();
    if (!te || !te->getTouch(*scoreText_, engine::TouchPhase::Ended)) return;
    // Only a lifted touch gets this far. The whole stage then stops taking touches before the
    // request goes out, so a second tap can't send another; this class doesn't turn touch back on.
    app_.stage().setTouchable(false);
    if (showWait_) showWait_();
    NavigationEvent request({GameConstants::CHECK_HIGHSCORES, false});
    dispatchEvent(request);
}

// One of 1..3; a draw of exactly 0 counts as 1 (there is no sound 0).
int GameOver::random3() {
    return std::max(1, engine::randomInt1(app_.random().next(), 3));
}

}  // namespace nimbrel

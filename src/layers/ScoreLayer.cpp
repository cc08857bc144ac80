#include "src/layers/ScoreLayer.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameContext.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {
constexpr double kStageWidth = 1024;
constexpr double kBestScoreBurstSeconds = 0.5;
// "black/energy_bar_ends" holds, for every whole bar width w, the round cap that ends a bar
// cut at w, covering the bar's columns w - kEndWidth to w: a grid of kEndsPerRow caps a row,
// each in a cell of kEndPitch x (bar height + 1) points.
constexpr double kEndWidth = 6, kEndPitch = 7;
constexpr int kEndsPerRow = 64;

// A whole number as text ("153", never "-0").
std::string wholeText(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.0f", v + 0.0);
    return buf;
}

engine::Texture layer4(std::string_view name) {
    auto t = Assets::getLayer4Atlas().texture(name);
    if (!t) throw std::runtime_error("layer-4 atlas: no texture " + std::string(name));
    return *t;
}
}  // namespace

ScoreLayer::ScoreLayer(GameContext& context) : app_(context.app()), data_(context.data()) {
    auto bg = image("black/bcg", 0, 20);
    bg->setX((kStageWidth - bg->width()) / 2);
    energyParticle_ = particles("ParticleXML", 670, 106, 0.3, 0.3);
    scoreParticle_ = particles("ParticleXML", 365, 90, 3.5, 0.8);
    highScoreParticle_ = particles("HighScoreParticleXML", 340, 90, 0.7, 0.5);
    energyBar_ = image("black/energy_bar", BAR_X, 95);
    fullBar_ = energyBar_->texture();
    energyBarEnd_ = image("black/energy_bar_ends", BAR_X, 95);
    barEnds_ = energyBarEnd_->texture();
    energyBarEnd_->setVisible(false);
    image("black/energy_frame", 300, 90);
    auto caption = image("black/label_energy", 0, 100);
    caption->setX((kStageWidth - caption->width()) / 2 - 20);
    image("Gage/text", 550, 65);
    mateIcon_ = image("black/mate_icon", 410, 65);
    mateIcon_->setVisible(false);

    scoreText_ = std::make_shared<engine::TextField>(220, 50, "0x1", "MyFontName", 18, WHITE);
    scoreText_->setHAlign(engine::HAlign::Right);
    scoreText_->setPosition(190, 60);
    addChild(scoreText_);
    // The caption stands over the landscape, just above the wind gauge: it gets a plate of its
    // own, a tab on the gauge's top edge, centred on the caption's box.
    auto windPlate = image("black/wind_plate", 0, 0);
    windPlate->setPosition(410 + (220 - windPlate->width()) / 2, 715 + (50 - windPlate->height()) / 2);
    windText_ = std::make_shared<engine::TextField>(220, 50, "Wind", "MyFontName", 22, WHITE);
    windText_->setPosition(410, 715);
    addChild(windText_);

    gauge_ = std::make_shared<engine::MovieClip>(Assets::getLayer4Atlas().textures("Gage/Bar_"));
    if (gauge_->numFrames() < 2) throw std::runtime_error("layer-4 atlas: the gauge needs two frames");
    gauge_->pause();  // a frame holder: frame 0 active, frame 1 inactive; never on the clock
    gauge_->setPosition(GAUGE_LEFT, 80);
    addChild(gauge_);
    needle_ = image("Gage/Needle", 588, 80);

    energyText_ = std::make_shared<engine::TextField>(70, 50, "100%", "MyFontName", 21, WHITE);
    energyText_->setPosition(450, 60);
    addChild(energyText_);
}

ScoreLayer::~ScoreLayer() {
    for (const auto* p : {energyParticle_.get(), scoreParticle_.get(), highScoreParticle_.get()})
        app_.animationClock().remove(p);
}

std::shared_ptr<engine::Image> ScoreLayer::image(std::string_view name, double x, double y) {
    auto img = std::make_shared<engine::Image>(layer4(name));
    img->setPosition(x, y);
    addChild(img);
    return img;
}

std::shared_ptr<engine::ParticleSystem> ScoreLayer::particles(std::string_view config, double x, double y,
                                                              double scaleX, double scaleY) {
    auto p = std::make_shared<engine::ParticleSystem>(Assets::getParticleConfig(config),
                                                      Assets::particleTexture());
    p->setPosition(x, y);
    p->setScaleX(scaleX);
    p->setScaleY(scaleY);
    p->setTouchable(false);
    addChild(p);
    app_.animationClock().add(p);
    return p;
}

void ScoreLayer::setMultiplier(std::int32_t m) {
    multiplier_ = m;
    mateIcon_->setVisible(m > 1);
}

void ScoreLayer::setScoreDistance(double score) {
    scoreDistance_ = score;
    checkBestScore();
    std::string text = scoreLabel_ + wholeText(std::ceil(score));
    if (multiplier_ >= 2) text += "x" + std::to_string(multiplier_);
    scoreText_->setText(std::move(text));
}

void ScoreLayer::checkBestScore() {
    // An unset best (NaN) never compares greater; a best of 0 means there is nothing to beat.
    if (!(scoreDistance_ * multiplier_ > data_.currentHighScore) || data_.currentHighScore == 0) return;
    if (data_.isSFXOn) SoundManager::getInstance().playSound("NewHighscore");
    highScoreParticle_->start();
    std::weak_ptr<engine::ParticleSystem> burst = highScoreParticle_;
    app_.animationClock().delayCall(
        [burst] {
            if (auto p = burst.lock()) p->stop();
        },
        kBestScoreBurstSeconds);
    scoreLabel_ = "HIGHSCORE:";
    data_.currentHighScore = std::numeric_limits<std::int32_t>::max();
}

void ScoreLayer::setEfficiency(std::int32_t value) {
    efficiency_ = value;
    if (value < static_cast<std::int32_t>(GameConstants::EFFICIENCY_DISABLED)) {
        gauge_->setCurrentFrame(0);
        needle_->setX(needle_->x() - (needle_->x() - value) / 5);
    } else {
        gauge_->setCurrentFrame(1);
        needle_->setX(GAUGE_LEFT);
    }
}

void ScoreLayer::updateData(std::int32_t energy) {
    const double e = energy < 0 ? 0 : energy;
    const double width = std::ceil(BAR_WIDTH * e / data_.maxEnergy);
    showBar(width);
    energyText_->setText(wholeText(std::ceil(100 * e / data_.maxEnergy)) + "%");
    energyParticle_->setX(BAR_X + width);
}

// The bar reveals its gradient up to the energy's reach rather than squeezing it: it shows
// the texture cut at `width` (its logical width stays `width`), and a bar cut short of both
// its round ends gets the cap made for that width. Past full energy the whole bar stretches.
void ScoreLayer::showBar(double width) {
    const double full = fullBar_.width();
    const engine::Rect& r = fullBar_.region();
    if (width >= full) {
        energyBar_->setTexture(fullBar_);
        energyBar_->setScaleX(width / full);
        energyBarEnd_->setVisible(false);
        return;
    }
    const bool capped = width >= 2 * kEndWidth;
    const double drawn = capped ? width - kEndWidth : width;
    energyBar_->setScaleX(1);
    energyBar_->setTexture(engine::Texture(fullBar_.sharedSource(), {r.x, r.y, drawn, r.height},
                                           engine::Rect{0, 0, width, r.height}));
    energyBarEnd_->setVisible(capped);
    if (capped) {
        const engine::Rect& e = barEnds_.region();
        const int w = static_cast<int>(width);
        energyBarEnd_->setTexture(engine::Texture(
            barEnds_.sharedSource(), {e.x + (w % kEndsPerRow) * kEndPitch,
                                      e.y + (w / kEndsPerRow) * (r.height + 1), kEndWidth, r.height}));
        energyBarEnd_->setX(BAR_X + width - kEndWidth);
    }
}

void ScoreLayer::glowScoreText() {
    if (scoreText_->color() == WHITE) {
        scoreText_->setColor(BLACK);
        scoreParticle_->start();
    }
    if (data_.isSFXOn) SoundManager::getInstance().playSound("Score");
}

void ScoreLayer::stopGlow() {
    scoreText_->setColor(WHITE);
    scoreText_->setFontSize(18);
    scoreParticle_->stop(true);
    SoundManager::getInstance().stopSound("Score");
}

void ScoreLayer::startEnergyEffect() {
    energyParticle_->start();
}
void ScoreLayer::stopEnergyEffect() {
    energyParticle_->stop();
}

}  // namespace nimbrel

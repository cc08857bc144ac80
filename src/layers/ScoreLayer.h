#pragma once
// The in-game head-up display: the score line with the mate multiplier, the energy bar and its
// percentage, the efficiency gauge and its needle, a fixed "Wind" caption and three particle
// effects (energy refill, excess energy turning into score, best score passed).
//
// It also holds the running values of the current game that the simulation reads back every
// frame: horizontal speed, distance travelled, unmultiplied score, multiplier and efficiency.
// Coordinates of its elements are inside the layer; the gameplay screen places the layer.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "engine/display/TextField.h"
#include "engine/particles/ParticleSystem.h"

namespace nimbrel {

class Data;
class GameContext;

class ScoreLayer final : public engine::DisplayObjectContainer {
  public:
    // Score-text colours; the colour doubles as the glow state.
    static constexpr std::uint32_t WHITE = 0xFFFFFF;
    static constexpr std::uint32_t BLACK = 0x000000;
    // Full width of the energy bar, and where it starts.
    static constexpr double BAR_WIDTH = 363;
    static constexpr double BAR_X = 306;
    // Left end of the efficiency scale: where the needle rests without a reading.
    static constexpr double GAUGE_LEFT = 560;

    explicit ScoreLayer(GameContext& context);
    ~ScoreLayer() override;

    // Horizontal speed; a negative value is stored as 0.
    double speed() const { return speed_; }
    void setSpeed(double v) { speed_ = v < 0 ? 0 : v; }
    double pixelDistance() const { return pixelDistance_; }
    void setPixelDistance(double v) { pixelDistance_ = v; }
    // Prefix of the score line; shown from the next score assignment.
    const std::string& scoreLabel() const { return scoreLabel_; }
    void setScoreLabel(std::string label) { scoreLabel_ = std::move(label); }
    // Shows the mate icon above 1; the score line shows it from the next score assignment.
    std::int32_t multiplier() const { return multiplier_; }
    void setMultiplier(std::int32_t m);
    // Checks for a new best score (once per game), then rewrites the score line.
    double scoreDistance() const { return scoreDistance_; }
    void setScoreDistance(double score);
    // Moves the needle a fifth of the way toward a reading below 5000; 5000 or more shows the
    // inactive gauge with the needle at the left end.
    std::int32_t efficiency() const { return efficiency_; }
    void setEfficiency(std::int32_t value);

    // Energy in whole units: the bar and the percentage (no upper clamp).
    void updateData(std::int32_t energy);
    void glowScoreText();
    void stopGlow();
    void startEnergyEffect();
    void stopEnergyEffect();

    // The elements, for the gameplay screen and tests.
    engine::TextField& scoreText() const { return *scoreText_; }
    engine::TextField& energyText() const { return *energyText_; }
    engine::TextField& windText() const { return *windText_; }
    engine::Image& energyBar() const { return *energyBar_; }
    // The round cap on the bar's cut end, hidden at empty, tiny and full bars.
    engine::Image& energyBarEnd() const { return *energyBarEnd_; }
    engine::Image& mateIcon() const { return *mateIcon_; }
    engine::Image& needle() const { return *needle_; }
    engine::MovieClip& gauge() const { return *gauge_; }
    engine::ParticleSystem& energyParticle() const { return *energyParticle_; }
    engine::ParticleSystem& scoreParticle() const { return *scoreParticle_; }
    engine::ParticleSystem& highScoreParticle() const { return *highScoreParticle_; }

  private:
    std::shared_ptr<engine::Image> image(std::string_view name, double x, double y);
    std::shared_ptr<engine::ParticleSystem> particles(std::string_view config, double x, double y,
                                                      double scaleX, double scaleY);
    void checkBestScore();
    // Shows the part of the bar's gradient that `width` points reach (see updateData).
    void showBar(double width);

    engine::Application& app_;
    Data& data_;
    double speed_ = std::numeric_limits<double>::quiet_NaN();
    double pixelDistance_ = std::numeric_limits<double>::quiet_NaN();
    double scoreDistance_ = 0;
    std::int32_t multiplier_ = 1;
    std::int32_t efficiency_ = 0;
    std::string scoreLabel_ = "SCORE:";

    std::shared_ptr<engine::ParticleSystem> energyParticle_, scoreParticle_, highScoreParticle_;
    std::shared_ptr<engine::Image> energyBar_, energyBarEnd_, mateIcon_, needle_;
    engine::Texture fullBar_, barEnds_;
    std::shared_ptr<engine::TextField> scoreText_, windText_, energyText_;
    std::shared_ptr<engine::MovieClip> gauge_;
};

}  // namespace nimbrel

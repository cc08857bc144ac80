#pragma once
// The overlay shown on the gameplay screen when a game ends. It rolls the final score up from
// 0, multiplies it once per mate found with a short mate-icon animation, marks a new best score
// with its own heading, a particle burst and a sound, and offers Levels (back to the title
// screen) and Restart (a new game at once). Touching the score opens the high-score list.
//
// The caller assigns setMultiplier first and setScore second, before it raises the player's
// best score (Data::lmHighScore), so the comparison is made against the best from before the
// game; then it makes the overlay visible.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/app/Application.h"
#include "engine/app/Timer.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "engine/display/TextField.h"
#include "engine/particles/ParticleSystem.h"
#include "src/button/HoverButton.h"

namespace nimbrel {

class Data;
class GameContext;

class GameOver final : public engine::DisplayObjectContainer {
  public:
    // What a touch on the score needs from the screen above: the dim overlay and the wait
    // spinner over the display while the high-score list is requested. The gameplay screen
    // wires it to Game (createHideGame, showSpinner); unset, nothing is shown.
    using ShowHighScoreWait = std::function<void()>;

    explicit GameOver(GameContext& context);
    ~GameOver() override;

    void setShowHighScoreWait(ShowHighScoreWait fn) { showWait_ = std::move(fn); }

    // Mates still to be animated (the getter), from the game's full multiplier (the setter).
    std::int32_t multiplier() const { return matesLeft_; }
    void setMultiplier(std::int32_t m);
    // The game's final unmultiplied score, already rounded up; assigning it starts the roll.
    std::int32_t score() const { return score_; }
    void setScore(std::int32_t s);

    // The number the roll shows now, and whether it still runs.
    double counter() const { return counter_; }
    bool rolling() const { return rolling_; }
    bool mateStepPending() const { return mateTimer_.running(); }

    engine::TextField& scoreText() const { return *scoreText_; }
    engine::TextField& multiplierText() const { return *multiplierText_; }
    engine::Image& mateIcon() const { return *mateIcon_; }
    engine::Image& scoreHeading() const { return *scoreHeading_; }
    engine::Image& highScoreHeading() const { return *highScoreHeading_; }
    HoverButton& levelsButton() const { return *levels_; }
    HoverButton& restartButton() const { return *restart_; }
    engine::ParticleSystem& highScoreParticle() const { return *burst_; }

  private:
    std::int64_t target() const;
    std::int64_t finalScore() const { return std::int64_t{score_} * multiplierCount_; }
    void refreshMateDisplay();
    void rollStep();
    void startMateStep();
    void mateStep();
    void finishRoll();
    void placeMateIcon(double bottom);
    void stopMateTween();
    void onButton(bool restart);
    void onScoreTouch(engine::Event& e);
    void stopRoll();
    int random3();

    engine::Application& app_;
    Data& data_;
    ShowHighScoreWait showWait_;
    std::int32_t score_ = 0;
    std::int32_t multiplierCount_ = 0;
    std::int32_t matesLeft_ = 0;
    double counter_ = 0;
    bool rolling_ = false;
    engine::Timer mateTimer_;
    engine::ListenerId rollListener_ = 0;
    engine::ListenerId scoreTouchListener_ = 0;

    std::shared_ptr<engine::ParticleSystem> burst_;
    std::shared_ptr<HoverButton> levels_, restart_;
    std::shared_ptr<engine::TextField> scoreText_, multiplierText_;
    std::shared_ptr<engine::Image> mateIcon_, scoreHeading_, highScoreHeading_;
};

}  // namespace nimbrel

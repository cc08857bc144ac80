#pragma once
// The wind of a game: the gust cycle after take-off, the gauge's two masks and the wind-leaves
// layer, and the wind sound. The cycle is a chain of one-shot timers with one step pending at a
// time; it sees nothing of the game but the application's timers and random source.

#include <cstdint>
#include <memory>

#include "engine/app/Random.h"
#include "engine/app/Timer.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "src/GameConstants.h"

namespace nimbrel {

class Data;
class WindLayer;
}  // namespace nimbrel

namespace nimbrel::ingame {

class Wind {
  public:
    // The wind's tuning values come from `data`.
    Wind(const Data& data, engine::TimerQueue& timers, engine::Random& random);
    Wind(const Wind&) = delete;
    Wind& operator=(const Wind&) = delete;
    ~Wind();

    // The gauge's masks: the left one uncovers the head-wind side, the right one the tail-wind
    // side. Set once, when the screen is built.
    void setGauge(std::shared_ptr<engine::Image> maskLeft, std::shared_ptr<engine::Image> maskRight);

    // A new game: a fresh leaves layer on `screen`, calm, the gauge covered, the first gust's
    // limit, and no cycle until the first take-off.
    void newGame(engine::DisplayObjectContainer& screen);
    // One frame: the leaves fade between gusts and the wind sound follows the gust.
    void frame();

    // The cycle's timer is discarded (a take-off from idle makes a new one).
    void discardCycle() { timer_.reset(); }
    // Starts the pending step again with its full delay, or the first calm of 4 s when there is
    // none.
    void startCycle();
    // Pause and game over: the pending step waits.
    void stopCycle();
    // The four steps of the cycle.
    void generateWind();
    void startWind();
    void raiseWind();
    void slowWind();

    // The leaves are hidden while the game is paused or over; at a pause they stand still, at a
    // resume they blow at the wind's speed again.
    void hideLeaves();
    void showLeaves();
    void stillLeaves();
    void blowLeavesAtWind();

    // A steady wind set by hand (the tutorial's scenarios): a head wind of -32 or a tail wind of
    // a quarter of the strongest, the leaves blowing and the gauge showing it.
    void blowSteady(bool headwind);
    // Calm set by hand: no wind, no leaves, the gauge covered.
    void calm();

    double wind() const { return wind_; }
    void setWind(double v) { wind_ = v; }
    double targetWind() const { return targetWind_; }
    std::int32_t maxWind() const { return maxWind_; }
    bool cycleRunning() const { return timer_ && timer_->running(); }
    WindLayer* leaves() const { return leaves_.get(); }
    const engine::Image& maskLeft() const { return *maskLeft_; }
    const engine::Image& maskRight() const { return *maskRight_; }

  private:
    // Replaces the pending step: `step` runs `delayMs` from now.
    void nextStep(double delayMs, void (Wind::*step)());
    // The leaves' speed for the current wind (`whole` rounds the wind first, as the fall does).
    double leavesSpeed(bool whole) const;
    void updateMasks();

    const Data& data_;
    engine::TimerQueue& timers_;
    engine::Random& random_;
    std::shared_ptr<engine::Image> maskLeft_, maskRight_;
    std::shared_ptr<WindLayer> leaves_;
    std::unique_ptr<engine::Timer> timer_;
    double wind_ = 0, targetWind_ = 0;
    std::int32_t maxWind_ = GameConstants::INIT_MAXWIND;
};

}  // namespace nimbrel::ingame

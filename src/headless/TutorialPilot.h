#pragma once
// The autopilot's hands in the guided tutorial: from what a tutorial step shows (the target box,
// the inputs that are lit, the raven, the obstacles), the touches a new player makes to do the
// step's task: take off and climb into the box, fly level or glide into it, come down and land
// inside it, walk to the food, wait while the raven eats, and fly into the box in a headwind and
// over a billboard in a tailwind. Reading and dismissing the bubbles is the human player's part
// (HumanPlayer), which also gives these touches a human's delay and aim.
//
// Touches follow how the controls read the play area (see AutopilotPilot.h); an input that is
// not lit does nothing, so the pilot aims only at lit ones.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "src/headless/AutopilotPilot.h"

namespace nimbrel {

class TutorialPilot {
  public:
    explicit TutorialPilot(PilotHabits habits = {}) : habits_(habits) {}

    // The touches to make before the coming frame in the attempt under way (the step's bubble
    // is dismissed); none while the bubble is shown.
    std::vector<PilotTouch> decide(const PilotView& view);
    std::vector<PilotTouch> release();
    void reset();
    bool pressing() const { return pressing_; }
    const std::string& intent() const { return intent_; }

    // The height the raven's body should have to be counted inside the box, kept clear of
    // what stands in the way; exposed for the tests.
    static double targetY(const PilotView& view);

  private:
    std::vector<PilotTouch> flyToBox(const PilotView& v);
    std::vector<PilotTouch> landInBox(const PilotView& v);
    std::vector<PilotTouch> walkToBox(const PilotView& v);
    std::vector<PilotTouch> press(const PilotView& v, engine::Point at, double holdMs, std::string intent);
    bool lit(const PilotView& v, int input) const;
    double predictedY(const PilotView& v) const;

    enum class Hold { Tap, Glide, Brake, Walk };
    PilotHabits habits_;
    bool pressing_ = false;
    Hold hold_ = Hold::Tap;
    engine::Point pressAt_;
    double releaseAtMs_ = 0;
    double lastFlapMs_ = -1e9;
    std::uint32_t pressState_ = 0;
    std::string intent_ = "wait";
};

}  // namespace nimbrel

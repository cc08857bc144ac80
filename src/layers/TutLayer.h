#pragma once
// The tutorial overlay on the gameplay screen: for the current step a speech bubble with the
// step's text, one or two arrows, a pointing finger (moving in some steps) and, in the steps
// that send the raven somewhere, a target area that scrolls with the ground. It also keeps the
// step number, the pause flag (a bubble waits for its touch) and the raven's state recorded at
// the start of an attempt so that a failed attempt can be replayed from the same point.
//
// The layer sits at the stage origin, so its coordinates are stage points. What each step
// shows is the data table layout(); the scenario logic lives in InGameTutorial.cpp.

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "engine/app/Application.h"
#include "engine/core/Geometry.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "engine/display/TextField.h"

namespace nimbrel {

class Data;
class GameContext;

class TutLayer final : public engine::DisplayObjectContainer {
  public:
    static constexpr std::uint32_t STEPS = 27;
    // At most this many of the four arrows are ever shown.
    static constexpr int MAX_ARROWS_SHOWN = 2;
    // An x beyond the stage's right border: the place of an element a step does not use.
    static constexpr double OFF_STAGE_X = 1200;

    // A placed element: stage point and rotation in degrees (clockwise on screen).
    struct Place {
        double x = 0, y = 0, degrees = 0;
    };
    // What one step shows.
    struct StepLayout {
        engine::Point bubble;
        Place arrow;
        int arrows = 1;
        Place finger;
        bool fingerMoves = false;
        engine::Point area;
        bool areaShown = false;
        // The second arrow of the steps that show two.
        std::optional<Place> secondArrow;
    };
    // The layout of step n (1 to 27), or null for any other number.
    static const StepLayout* layout(std::uint32_t step);

    explicit TutLayer(GameContext& context);
    ~TutLayer() override;

    // Back to step 1 with its bubble shown and paused; installs the per-frame scroll of the
    // target area the first time.
    void init();
    // Shows the bubble, arrows, finger and target area of the current step.
    void nextSeq();
    // Bubble, text, finger and the step's arrows (and its target area) become visible.
    void showBubble();
    // Bubble, text, arrows and finger are hidden; the target area keeps its visibility.
    void hideBubble();
    // The target area's rectangle in stage points, wherever it has scrolled to.
    engine::Rect getReachAreaBounds() const;
    // True while the target area is shown.
    bool isReachArea() const;

    // The current tutorial step, 1 to 27; assigning it also chooses the number of arrows.
    std::uint32_t seqNo() const { return seqNo_; }
    void setSeqNo(std::uint32_t v);
    // Arrows the current step shows (1 or 2).
    int arrowCount() const { return arrowCount_; }
    // True while a bubble waits for its touch; the target area stands still meanwhile.
    bool isPaused() const { return isPaused_; }
    void setIsPaused(bool v) { isPaused_ = v; }
    // The ground's scroll speed, copied in by the flight and ground steps; moves the target area.
    void setSpeed(double v) { speed_ = v; }
    double speed() const { return speed_; }
    // Set when the target area reaches the left border, and by the screen on a crash.
    bool hasPassedReachArea() const { return hasPassedReachArea_; }
    void setHasPassedReachArea(bool v) { hasPassedReachArea_ = v; }

    // The raven's state at the start of an attempt. Positions and the mode are whole numbers:
    // a stored value is truncated toward zero.
    std::int32_t ravenX() const { return ravenX_; }
    void setRavenX(double v);
    std::int32_t ravenY() const { return ravenY_; }
    void setRavenY(double v);
    std::int32_t ravenMode() const { return ravenMode_; }
    void setRavenMode(double v);
    // Pitch in degrees and body rotation in radians.
    double ravenAngle() const { return ravenAngle_; }
    void setRavenAngle(double v) { ravenAngle_ = v; }
    double ravenAngleInRadien() const { return ravenAngleInRadien_; }
    void setRavenAngleInRadien(double v) { ravenAngleInRadien_ = v; }
    double lastEnergy() const { return lastEnergy_; }
    void setLastEnergy(double v) { lastEnergy_ = v; }
    // Unmultiplied score and horizontal speed.
    double lastScore() const { return lastScore_; }
    void setLastScore(double v) { lastScore_ = v; }
    double lastSpeed() const { return lastSpeed_; }
    void setLastSpeed(double v) { lastSpeed_ = v; }

    // The elements, for tests and renders.
    engine::Image& arrow(int i) const { return *arrows_.at(static_cast<std::size_t>(i)); }
    engine::Image& finger() const { return *finger_; }
    engine::Image& reachArea() const { return *reachArea_; }
    engine::Image& bubble() const { return *bubble_; }
    engine::TextField& text() const { return *text_; }

  private:
    void startFingerMotion(bool moves);
    void scrollReachArea();

    engine::Application& app_;
    Data& data_;
    std::array<std::shared_ptr<engine::Image>, 4> arrows_;
    std::shared_ptr<engine::Image> finger_, reachArea_, bubble_;
    // The target box's two shapes: the tall one for boxes in the air, the low one for boxes on
    // the ground, which ends above the ground band and the wind gauge.
    engine::Texture tallArea_, lowArea_;
    std::shared_ptr<engine::TextField> text_;
    bool frameHandlerInstalled_ = false;
    std::optional<double> lastFrameTime_;

    std::uint32_t seqNo_ = 1;
    int arrowCount_ = 1;
    bool isPaused_ = true;
    double speed_ = 0;
    bool hasPassedReachArea_ = false;
    // Nothing is recorded before the first attempt: reals not-a-number, whole numbers 0.
    static constexpr double UNSET = std::numeric_limits<double>::quiet_NaN();
    std::int32_t ravenX_ = 0, ravenY_ = 0, ravenMode_ = 0;
    double ravenAngle_ = UNSET, ravenAngleInRadien_ = UNSET, lastEnergy_ = UNSET, lastScore_ = UNSET,
           lastSpeed_ = UNSET;
};

}  // namespace nimbrel

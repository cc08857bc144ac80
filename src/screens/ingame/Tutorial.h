#pragma once
// The guided tutorial: its 27 bubbles and the scenarios between them, the touch that dismisses a
// bubble, judging each frame of an attempt, what success and failure do, the tutorial's fixed
// objects, and the raven's state recorded at the start of an attempt and put back after a
// failed one. It acts on the game only through World.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/Application.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Touch.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSpace.h"

namespace nimbrel {

class Data;
class GameContext;
class TutLayer;
}  // namespace nimbrel

namespace nimbrel::ingame {

class Tutorial {
  public:
    // What an attempt starts from, and what a failed one puts back.
    struct RavenState {
        double x = 0, y = 0;
        double bodyAngle = 0;    // radians
        std::uint32_t mode = 0;  // the raven's graphic mode
        std::int32_t angle = 0;  // the graphic's angle in degrees
        double energy = 0, score = 0, speed = 0;
    };

    // What the tutorial reads of the game and asks of it.
    class World {
      public:
        virtual ~World() = default;
        virtual double now() const = 0;
        // A tutorial record with the standard snapshot, the raven's activity and last contact.
        virtual void tutorialRecord(std::uint32_t eventID, std::optional<std::string> data) const = 0;

        // Touches.
        virtual bool listeningToControls() const = 0;
        // Whether a touch is on the pause or game-over panel or on a tutorial button.
        virtual bool touchOnPanels(const engine::Touch& touch) const = 0;
        // Whether the touch under way chose an enabled input.
        virtual bool touchChoseInput() const = 0;
        virtual void forgetInputChoice() = 0;
        virtual void hideSkipButton() = 0;
        // The six inputs (numbered from 1).
        virtual void enableInputs(std::initializer_list<int> inputs) = 0;
        virtual void disableAllInputs() = 0;
        virtual void makeAllInputsUntouchable() = 0;
        // The walking inputs off, and with them the ground controls hidden.
        virtual void disableWalkInputs() = 0;
        virtual void hideGroundControls() = 0;

        // The raven.
        virtual engine::Point ravenPosition() const = 0;
        virtual std::int32_t energy() const = 0;
        virtual RavenState ravenState() const = 0;
        virtual void restoreRaven(const RavenState& state) = 0;
        // The body level again (after a landing on a box).
        virtual void levelRaven() = 0;
        virtual double flightSpeed() const = 0;
        virtual void setFlightSpeed(double v) = 0;
        virtual void stopClimbing() = 0;
        // A glide or a walk under way ends, with its record.
        virtual void finishGlide() = 0;
        virtual void finishWalk() = 0;
        virtual void stopWalking() = 0;
        // A meal ends without a record: no walk, no eating, no glow, walking mode.
        virtual void endMeal() = 0;

        // The world.
        virtual void stopScrolling() = 0;
        // Every actor out of the world; the raven stays.
        virtual void clearWorld() = 0;
        virtual void spawnObstacle(std::int32_t type, std::int32_t distance, bool isStatic, bool isTut) = 0;
        virtual void spawnFood(std::int32_t type, std::int32_t distance, bool isTut) = 0;
        virtual void blowSteadyWind(bool headwind) = 0;
        virtual void calmWind() = 0;
        virtual void startWindCycle() = 0;
        // The player's tutorial setting goes off.
        virtual void switchTutorialOff() = 0;
    };

    Tutorial(GameContext& context, engine::PhysicsSpace& space, World& world);
    Tutorial(const Tutorial&) = delete;
    Tutorial& operator=(const Tutorial&) = delete;
    ~Tutorial();

    // A new game: no attempt has ended yet.
    void newGame() { lastTimeCompleted_ = 0; }
    // A tutorial game starts: the overlay at step 1 on top of `screen`, and the bubble touch
    // handler, registered once on `screen` after the control handler.
    void startGame(engine::DisplayObjectContainer& screen);

    // The frame of a tutorial game between attempts: the next bubble or scenario.
    void playTutorial();
    // The frame of an attempt: the overlay scrolls with the ground at `groundSpeed` and the
    // attempt is judged.
    void attemptFrame(double groundSpeed);
    void tutCheck();
    // The raven has gone past the target area.
    void passReachArea();
    // The overlay hides while the game is paused.
    void hide();
    void show();

    // The scenario on show (0 before the first game).
    std::uint32_t scenario() const;
    // Whether the current step has a target area, and whether its bubble waits for a touch.
    bool isReachArea() const;
    bool bubbleShown() const;
    TutLayer* layer() const { return layer_.get(); }
    double lastTutTimeCompleted() const { return lastTimeCompleted_; }
    // A touch that dismissed a bubble without acting as an input: its slides and its release
    // are not inputs either, even if the dismissal enabled the input under the finger.
    bool dismissingTouch() const { return dismissingTouch_; }
    void setDismissingTouch(bool v) { dismissingTouch_ = v; }

  private:
    void onTutTouch(engine::DisplayObjectContainer& screen, engine::TouchEvent& e);
    void showTutStep(std::uint32_t n);
    void createTutObjects();
    void restoreTutObjects();
    void collectTutData();
    void restoreTutData();
    void tutSuccess(std::uint32_t step);
    void tutFailure();
    void clearTutWorld();
    void endTutorial();

    GameContext& context_;
    engine::Application& app_;
    Data& data_;
    engine::PhysicsSpace& space_;
    World& world_;
    std::shared_ptr<TutLayer> layer_;
    engine::ListenerId touchListener_ = 0;
    // Where each obstacle stood when the current attempt began.
    std::vector<std::pair<std::weak_ptr<engine::PhysicsBody>, double>> obstacleX_;
    double lastTimeCompleted_ = 0;
    bool dismissingTouch_ = false;
};

}  // namespace nimbrel::ingame

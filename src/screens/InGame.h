#pragma once
// The gameplay screen. Game creates it once; it reads the tuning file when it first joins the
// stage and then builds its world and overlays once (drawGame). Each game is started by
// initialize() and runs one simulation step per displayed frame (onGameTick) until it is
// paused, ended by exhausted energy, or left through deactivate.
//
// The class is split by concern over several sources:
//   InGame.cpp          construction and the display composition (drawGame)
//   InGameSession.cpp   game start, the per-frame loop, frame clock, pause, resume, game
//                       over, leaving a game, exhausted energy
//   InGameControls.cpp  the six inputs: buttons, play-area touches, taps, glides, hops, walks,
//                       take-offs
//   InGameRecords.cpp   gameplay records with the standard snapshot
//   InGameTutorial.cpp  the skip and replay buttons, and what the tutorial asks of the game
//
// The parts below own their state and see the game through a narrow interface (their World,
// which this class implements privately):
//   ingame/RavenState       the raven's state that several parts share (one owner, handed
//                           to the parts)
//   ingame/Flight           the flight step, the efficiency reading, the flap lookups and
//                           the horizontal motion that the ground step shares
//   ingame/Ground           the ground step: walking, eating, mating, friction, walking off
//                           a surface
//   ingame/Collisions       contacts of the raven with the world: landings, crashes, food,
//                           mates, thermals, trunks
//   ingame/Wind             the wind cycle, its gauge and leaves
//   ingame/ObstacleAnimator obstacles, food, mates and thermals scrolling in and out
//   ingame/CatAnimator      the cats
//   ingame/Spawner          the spawn rates, new obstacles, food and companions
//   ingame/Tutorial         the guided tutorial
//
// The session's and the parts' state is public through accessors, for tests, benchmarks and the
// headless pilot.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/app/Timer.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/Image.h"
#include "engine/display/MovieClip.h"
#include "engine/display/TextField.h"
#include "engine/display/Touch.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsSpace.h"
#include "src/GameConstants.h"
#include "src/PlayerSettings.h"
#include "src/screens/ingame/CatAnimator.h"
#include "src/screens/ingame/Collisions.h"
#include "src/screens/ingame/Flight.h"
#include "src/screens/ingame/Ground.h"
#include "src/screens/ingame/ObstacleAnimator.h"
#include "src/screens/ingame/RavenState.h"
#include "src/screens/ingame/Spawner.h"
#include "src/screens/ingame/Tutorial.h"
#include "src/screens/ingame/Wind.h"

namespace nimbrel {

class Data;
class GameContext;

class GameBackground;
class GameOver;
class Hit;
class PauseScreen;
class Raven;
class ScoreLayer;
class TutLayer;
class UILayer;
class WindLayer;

class InGame : public engine::DisplayObjectContainer,
               private ingame::Collisions::World,
               private ingame::Flight::World,
               private ingame::Ground::World,
               private ingame::ObstacleAnimator::World,
               private ingame::CatAnimator::World,
               private ingame::Spawner::World,
               private ingame::Tutorial::World {
  public:
    // Where the best score goes at game over; the research session's high-score service by
    // default.
    using ScoreSubmitter = std::function<void(double)>;

    InGame(GameContext& context, PlayerSettings& settings);
    ~InGame() override;

    // Starts a new game.
    void initialize();
    // Ends the running game. "Quit" and "Restart" send a closing record; no reason (the
    // game-over sequence has sent its own) and "Forced Quit" send none.
    void deactivate(std::optional<std::string> reason = std::nullopt);
    void gamePause();
    void gameResume();
    void setScoreSubmitter(ScoreSubmitter fn) { submitScore_ = std::move(fn); }
    // What a touch on the game-over panel's score shows while the list is asked for (the dim
    // overlay and spinner); handed to the panel when the screen is built.
    void setShowHighScoreWait(std::function<void()> fn);

    // True once drawGame has run.
    bool built() const { return built_; }
    // True while onGameTick is registered for frames.
    bool looping() const { return tickListener_ != 0; }
    // True while the control touch handler is registered.
    bool listeningToControls() const override { return touchListener_ != 0; }

    // One frame of the game; registered for every frame while a game runs.
    void onGameTick();
    void flyingTick() { flight_.flyingTick(); }
    void groundTick() { ground_.groundTick(); }
    void checkCollision() { collisions_.checkCollision(); }
    void calculateEfficiency() { flight_.calculateEfficiency(); }
    // Frame factor f = elapsed / 16.66 / 2.
    double frameFactor() const override { return elapsed_ / 16.66 / 2; }

    // The control touch handler.
    void newUI(engine::TouchEvent& e);
    // The input chosen by a touch at stage (x, y) in the current game state.
    std::string chooseInput(double x, double y) const;
    static std::string calculateInputType(const std::string& input);
    // The raven's activity for records. While a pause is being performed or undone, the
    // activity of the state the pause was requested in.
    std::string calculateActivity() const override;

    // Angle class of a commanded angle in degrees, and the speed band of a speed (0 to 6).
    static int angleClass(std::int32_t angle) { return ingame::Flight::angleClass(angle); }
    static int speedBand(double speed, const std::vector<std::string>& limits) {
        return ingame::Flight::speedBand(speed, limits);
    }
    // Entry of a multiplier list (six per class) at band b and class c; the band is kept
    // within the class's six entries.
    static double multiplierAt(const std::vector<std::string>& list, int band, int angleClass) {
        return ingame::Flight::multiplierAt(list, band, angleClass);
    }
    static double entry(const std::vector<std::string>& list, int index) {
        return ingame::Flight::entry(list, index);
    }

    // Session state.
    std::int32_t currEnergy() const { return ravenState_.energy(); }
    void setCurrEnergy(double v) { ravenState_.setEnergy(v); }
    double speedY() const { return ravenState_.speedY(); }
    void setSpeedY(double v) { ravenState_.setSpeedY(v); }
    bool isNegativeSpeed() const { return ravenState_.isNegativeSpeed(); }
    std::int32_t groundHeight() const { return ravenState_.groundHeight(); }
    void setGroundHeight(std::int32_t v) { ravenState_.setGroundHeight(v); }
    double wind() const override { return wind_.wind(); }
    void setWind(double v) { wind_.setWind(v); }
    double targetWind() const { return wind_.targetWind(); }
    std::uint32_t isGliding() const { return ravenState_.isGliding(); }
    bool hasGlideStart() const { return ravenState_.hasGlideStart(); }
    bool isWalking() const { return ravenState_.isWalking(); }
    bool hasWalkStart() const { return ravenState_.hasWalkStart(); }
    void setHasWalkStart(bool v) { ravenState_.setWalkStart(v); }
    std::int32_t inTreeTrunk() const { return collisions_.inTreeTrunk(); }
    void setInTreeTrunk(std::int32_t v) { collisions_.setInTreeTrunk(v); }
    bool canMate() const { return ravenState_.canMate(); }
    bool inThermal() const override { return collisions_.inThermal(); }
    void setInThermal(bool v) { collisions_.setInThermal(v); }
    double lastClickTime() const { return ravenState_.lastClickTime(); }
    double lastTakeOffTime() const { return ravenState_.lastTakeOffTime(); }
    double lastGlideStart() const { return ravenState_.lastGlideStart(); }
    double elapsed() const override { return elapsed_; }
    const std::string& mouseChoice() const { return mouseChoice_; }
    const std::string& lastContact() const { return ravenState_.lastContact(); }
    std::int32_t lastContactID() const { return ravenState_.lastContactID(); }
    double curObstacleRate() const { return spawner_.curObstacleRate(); }
    double curMateRate() const { return spawner_.curMateRate(); }
    const std::vector<double>& curObstacleWeights() const { return spawner_.curObstacleWeights(); }

    // The pieces, for the later gameplay parts and tests.
    engine::PhysicsSpace& space() { return space_; }
    engine::PhysicsBody& ravenBody() const override { return *raven_; }
    engine::PhysicsBody& legsBody() const override { return *legs_; }
    Raven& ravenGraphic() const override { return *ravenGraphic_; }
    ScoreLayer& scoreLayer() const override { return *scoreLayer_; }
    GameOver& gameOver() const { return *gameOver_; }
    PauseScreen& pauseScreen() const { return *pauseScreen_; }
    GameBackground& bg() const { return *bg_; }
    WindLayer* windEffect() const { return wind_.leaves(); }
    UILayer& uiContainer() const { return *uiContainer_; }
    UILayer& groundUI() const { return *groundUI_; }
    engine::MovieClip& uiButton(int index) const { return *uiButtons_.at(static_cast<std::size_t>(index)); }
    engine::TextField& introText() const { return *introText_; }
    engine::TextField& scoreToBeatText() const { return *scoreToBeatText_; }
    engine::DisplayObject& replayButton() const { return *replay_; }
    engine::DisplayObject& skipButton() const { return *skip_; }
    engine::DisplayObjectContainer& objectContainer() const { return *objectContainer_; }
    engine::DisplayObjectContainer& obstacleContainer() const { return *obstacleContainer_; }
    engine::ParticleSystem& excessParticle() const override { return *excessParticle_; }
    bool windTimerRunning() const { return wind_.cycleRunning(); }
    Hit* hit() const override { return hit_.get(); }
    const std::vector<std::shared_ptr<engine::PhysicsBody>>& catToAnimate() const { return cats_.cats(); }
    // World: the spawner's state and its calls, for the tutorial, tests and benchmarks.
    std::int32_t obstacleGapCount() const { return spawner_.obstacleGapCount(); }
    void setObstacleGapCount(std::int32_t v) { spawner_.setObstacleGapCount(v); }
    double curMinDistance() const { return spawner_.curMinDistance(); }
    double curMaxDistance() const { return spawner_.curMaxDistance(); }
    double curFoodRate() const { return spawner_.curFoodRate(); }
    double curCatRate() const { return spawner_.curCatRate(); }
    double curNestRate() const { return spawner_.curNestRate(); }
    const std::vector<double>& curFoodWeights() const { return spawner_.curFoodWeights(); }
    void spawnObstacle(std::int32_t type, std::int32_t distance, bool isStatic = false,
                       bool isTut = false) override {
        spawner_.createObstacle(type, distance, isStatic, isTut);
    }
    void spawnFood(std::int32_t type, std::int32_t distance, bool isTut = false) override {
        spawner_.createFood(type, distance, 0, nullptr, isTut);
    }
    void stepSpawner() { spawner_.initObject(); }
    void stepObstacles() { obstacles_.animateObstacle(); }
    // Wind.
    std::int32_t maxWind() const { return wind_.maxWind(); }
    const engine::Image& windMaskLeft() const { return wind_.maskLeft(); }
    const engine::Image& windMaskRight() const { return wind_.maskRight(); }
    // Tutorial.
    TutLayer* tutLayer() const { return tutorial_.layer(); }
    double lastTutTimeCompleted() const { return tutorial_.lastTutTimeCompleted(); }
    // Collisions and ground.
    bool isEating() const { return ravenState_.isEating(); }
    bool isMating() const { return ravenState_.isMating(); }
    std::int32_t energyChange() const { return ravenState_.energyChange(); }
    std::int32_t oldEnergy() const { return ravenState_.oldEnergy(); }
    const std::shared_ptr<engine::PhysicsBody>& curEatingFood() const { return ravenState_.curEatingFood(); }
    const std::shared_ptr<engine::PhysicsBody>& curMate() const { return ravenState_.curMate(); }
    bool wasInThermal() const { return collisions_.wasInThermal(); }
    double lastLandTime() const { return collisions_.lastLandTime(); }
    double nextRavenVoice() const { return ground_.nextRavenVoice(); }
    void setNextRavenVoice(double v) { ground_.setNextRavenVoice(v); }
    // Cats: a cat body joins the animator's list (the spawner's last step), and one animator step.
    void addCat(std::shared_ptr<engine::PhysicsBody> b) override { cats_.add(std::move(b)); }
    void stepCats() { cats_.animateCat(); }

  protected:
    // Builds the world and overlays, once, after the tuning file has been handled.
    void drawGame();

    GameContext& context_;
    engine::Application& app_;
    Data& data_;
    PlayerSettings& settings_;

  private:
    // Session (InGameSession.cpp).
    void calculateElapsed();
    void gameOverStep();
    void energyExhausted();
    void removeActorBodies();
    void actorsOffClock();
    void actorsOnClock();
    void startLoop();
    void stopLoop();
    void listenToControls();
    void stopListeningToControls();
    void setAllButtonFrames(int frame);

    // Controls (InGameControls.cpp).
    void createUI();
    std::shared_ptr<engine::MovieClip> makeButton(const std::string& name, const std::string& prefix);
    bool inputEnabled(const std::string& input) const;
    void onFlightTouch(engine::TouchPhase phase, const std::string& input, double cx, double cy);
    void onGroundPress(engine::TouchPhase phase, const std::string& input, double cx, double cy);
    void onGroundRelease(const std::string& input, double cx, double cy);
    void onIdleRelease(const std::string& input, double cx, double cy);
    void onTutorialTouch(engine::TouchPhase phase, const std::string& input, double cx, double cy);
    void flap(const std::string& input, double cx, double cy);
    void endGlide(const std::string& input, double cx, double cy);
    void stopGroundMotion();
    void faceLeft();
    void faceRight();

    // Records (InGameRecords.cpp): the standard snapshot with what varies, and a touch's place.
    void recordTouch(std::uint32_t eventID, std::optional<std::string> activity,
                     std::optional<std::string> contact, std::int32_t contactID,
                     std::optional<std::string> data, double clickX, double clickY,
                     bool delayed = false) const;
    double difficulty() const;
    static constexpr double NAN_CLICK = std::numeric_limits<double>::quiet_NaN();

    // Each concern below owns its block of declarations and members and its source files.

    // What the obstacle and cat animators and the spawner see of the game (InGame.cpp,
    // InGameRecords.cpp).
    double now() const override;
    double scrollStep() const override;
    double groundSpeed() const override;
    const engine::PhysicsBody& raven() const override { return *raven_; }
    std::int32_t energy() const override { return ravenState_.energy(); }
    void setEnergy(double v) override { ravenState_.setEnergy(v); }
    void logActor(std::uint32_t eventID, std::string data) const override;
    std::uint32_t tutorialScenario() const override;

    // What the flight step sees of the game (InGame.cpp).
    void setGroundSpeed(double v) override;
    bool newObjects() override;
    void moveActors() override;
    void energyRanOut() override;
    void record(std::uint32_t eventID, std::optional<std::string> activity,
                std::optional<std::string> contact, std::int32_t contactID,
                std::optional<std::string> data) const override;
    void passReachArea() override { tutorial_.passReachArea(); }
    void setGroundControls(bool shown) override;
    // What the ground step sees of the game: the flight's horizontal motion.
    void travel(engine::Point p) override { flight_.travel(p); }

    // What the contact step sees of the game (InGameControls.cpp, InGameRecords.cpp).
    void showFlightButtons(bool noObstacleContact) override;
    void recordAt(std::uint32_t eventID, std::optional<std::string> activity,
                  std::optional<std::string> contact, std::int32_t contactID, std::optional<std::string> data,
                  double speed, double angle) const override;

    // The tutorial's buttons (InGameTutorial.cpp).
    void btnTouch(engine::TouchEvent& e);
    // The skip and replay buttons call btnTouch; once, when the screen is built.
    void listenToTutorialButtons();
    // A record with the fixed values of a game that has not started moving (skip, replay).
    void tutFixedRecord(std::uint32_t eventID, std::optional<std::string> data) const;

    // What the tutorial sees of the game (InGameTutorial.cpp).
    void tutorialRecord(std::uint32_t eventID, std::optional<std::string> data) const override;
    bool touchOnPanels(const engine::Touch& touch) const override;
    bool touchChoseInput() const override;
    void forgetInputChoice() override;
    void hideSkipButton() override;
    void enableInputs(std::initializer_list<int> inputs) override;
    void disableAllInputs() override;
    void makeAllInputsUntouchable() override;
    void disableWalkInputs() override;
    void hideGroundControls() override;
    engine::Point ravenPosition() const override { return raven_->position(); }
    ingame::Tutorial::RavenState ravenState() const override;
    void restoreRaven(const ingame::Tutorial::RavenState& state) override;
    void levelRaven() override;
    double flightSpeed() const override;
    void setFlightSpeed(double v) override;
    void stopClimbing() override { ravenState_.setSpeedY(0); }
    void finishGlide() override;
    void finishWalk() override;
    void stopWalking() override;
    void endMeal() override;
    void stopScrolling() override;
    void clearWorld() override { removeActorBodies(); }
    void blowSteadyWind(bool headwind) override { wind_.blowSteady(headwind); }
    void calmWind() override { wind_.calm(); }
    void startWindCycle() override { wind_.startCycle(); }
    void switchTutorialOff() override { settings_.setTutOn(false); }

    bool built_ = false;
    std::unique_ptr<engine::Timer> tuningRequest_;
    ScoreSubmitter submitScore_;
    std::function<void()> showHighScoreWait_;

    engine::PhysicsSpace space_;
    std::shared_ptr<engine::PhysicsBody> raven_, legs_;
    std::shared_ptr<Raven> ravenGraphic_;
    std::shared_ptr<engine::Image> legsImage_;
    std::shared_ptr<GameBackground> bg_;
    std::shared_ptr<engine::ParticleSystem> excessParticle_;
    std::shared_ptr<engine::DisplayObjectContainer> objectContainer_, obstacleContainer_;
    std::shared_ptr<ScoreLayer> scoreLayer_;
    std::shared_ptr<UILayer> uiContainer_, groundUI_;
    std::vector<std::shared_ptr<engine::MovieClip>> uiButtons_;
    std::shared_ptr<GameOver> gameOver_;
    std::shared_ptr<engine::TextField> introText_, scoreToBeatText_;
    std::shared_ptr<engine::DisplayObject> replay_, skip_;
    std::shared_ptr<PauseScreen> pauseScreen_;
    std::shared_ptr<Hit> hit_;
    // The raven's shared state, declared before the parts that hold it.
    ingame::RavenState ravenState_;
    ingame::Flight flight_;
    ingame::Ground ground_;
    ingame::Collisions collisions_;
    ingame::Wind wind_;
    ingame::ObstacleAnimator obstacles_;
    ingame::CatAnimator cats_;
    ingame::Spawner spawner_;
    ingame::Tutorial tutorial_;

    engine::ListenerId tickListener_ = 0;
    engine::ListenerId touchListener_ = 0;

    double timePrevious_ = 0, timeCurrent_ = 0, elapsed_ = 0;
    double pausedTime_ = 0;
    std::string mouseChoice_ = "no choice";
};

}  // namespace nimbrel

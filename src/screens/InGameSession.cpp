// One game from start to end: the start, the per-frame loop with its frame clock (the parts'
// steps in their order), pausing and resuming, the game-over fall and landing with the best score,
// leaving a game, and the procedure for exhausted energy.

#include <algorithm>
#include <cmath>

#include "engine/core/Numbers.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/Logger.h"
#include "src/PhysicsData.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/UILayer.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Hit.h"
#include "src/objects/Obstacles.h"
#include "src/objects/Raven.h"
#include "src/screens/GameOver.h"
#include "src/screens/InGame.h"
#include "src/screens/PauseScreen.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

using GC = GameConstants;

namespace {
// Drives a game as a state machine on the frame event. initialize() resets everything a previous
// game left behind and starts the loop; onGameTick() then refreshes the clocks and runs the step
// that data_.gameState selects. Steps and controls hand over by assigning that state. Pausing,
// landing after game over and leaving remove the frame and touch listeners, and starting or
// resuming adds them again. energyExhausted() closes open activities before gameOverStep() takes
// over the fall and the score.
std::string wholeNumber(double v) {
    char buf[48];
    // Adding 0.0 turns a negative zero, such as the ceiling of -0.3, into plain zero, so the text
    // is not "-0".
    std::snprintf(buf, sizeof buf, "%.0f", v + 0.0);
    return buf;
}
}  // namespace

void InGame::initialize() {
    if (!built_) drawGame();
    // 1. Instance numbers start again in every game.
    data_.instanceIDCat = data_.instanceIDMate = data_.instanceIDSoaring = 0;
    data_.instanceIDFood.assign(10, 0);
    data_.instanceIDObstacle.assign(data_.obstacleWeights.size(), {});
    for (std::size_t type = 0; type < data_.obstacleWeights.size(); ++type) {
        // A type beyond the end of obstacleCount gets no variant counters instead of a read past
        // the array.
        const int variants = type < GC::obstacleCount.size() ? GC::obstacleCount[type] : 0;
        data_.instanceIDObstacle[type].assign(static_cast<std::size_t>(variants), 0);
    }
    // 2.–3.
    ravenState_.setContact("Tree2", 1);
    collisions_.newGame();
    spawner_.setObstacleGapCount(0);
    ravenState_.setLastClickTime(0);
    // Zero means no take-off yet in this game; gameResume() relies on it to return to IDLE.
    ravenState_.setLastTakeOffTime(0);
    ravenState_.setGlideStart(false);
    tutorial_.newGame();
    // A copy for this game's display, so a best score that arrives or changes later does not alter
    // it. It may be NaN while the best is unknown.
    data_.currentHighScore = data_.lmHighScore;
    // 4.–5.
    removeActorBodies();
    // deactivate() empties the whole space, raven included, while a restart without it leaves the
    // raven in place; the check covers both.
    if (!space_.contains(*raven_)) space_.add(raven_);
    ravenGraphic_->setMode(GC::WALK);
    ravenGraphic_->changeRavenFlappingSpeed(25);
    // 6.–7.
    gameOver_->setVisible(false);
    ravenGraphic_->stopMating();
    ravenGraphic_->reset();
    ravenGraphic_->resume();
    excessParticle_->stop();
    // 8. The start tree.
    data_.billboardCount = 0;
    cats_.clear();
    // The start tree must come after removeActorBodies() and the counter reset, or it would be
    // removed with the old actors or numbered after them.
    spawner_.createObstacle(4, 0, true);
    // 9.
    ravenState_.setWalking(false);
    ravenGraphic_->stopWalking();
    ravenState_.setEating(false);
    ravenState_.setMating(false);
    ravenState_.setWalkStart(false);
    ground_.newGame();
    ravenGraphic_->setAngle(0);
    raven_->setAngle(0);
    // 10.
    ravenState_.setEnergy(data_.maxEnergy);
    scoreLayer_->updateData(ravenState_.energy());
    scoreLayer_->stopGlow();
    scoreLayer_->stopEnergyEffect();
    uiContainer_->setTouchable(true);
    // 11. A fresh wind-leaves layer, calm, the first gust's limit and no cycle before the
    // first take-off.
    wind_.newGame(*this);
    // 12.–14.
    ravenState_.setCanMate(true);
    scoreLayer_->setTouchable(true);
    raven_->setPosition({GC::RAVEN_STARTX, GC::RAVEN_STARTY});
    legs_->setPosition({165, 396});
    ravenState_.setGroundHeight(GC::GROUND_LEVEL);
    scoreLayer_->setMultiplier(1);
    scoreLayer_->setScoreLabel("SCORE:");
    scoreLayer_->setScoreDistance(0);
    scoreLayer_->setPixelDistance(0);
    scoreLayer_->setEfficiency(GC::EFFICIENCY_DISABLED);
    scoreLayer_->setSpeed(0);
    ravenState_.setSpeedY(0);
    ravenState_.setGliding(0);
    // 15.–17.
    listenToControls();
    pauseScreen_->setVisible(true);
    pauseScreen_->hide();
    pauseScreen_->showPause();
    // 18. Tutorial or a free game.
    if (data_.isTutOn) {
        tutorial_.startGame(*this);
        // In this state onGameTick() runs playTutorial() in place of the ground and flight steps.
        data_.gameState = GC::TUTORIAL;
        for (auto& b : uiButtons_) {
            b->setTouchable(false);
            b->setCurrentFrame(1);
        }
        introText_->setVisible(false);
        scoreToBeatText_->setVisible(false);
        replay_->setVisible(false);
        skip_->setVisible(true);
        skip_->setAlpha(1);
    } else {
        for (auto& b : uiButtons_) {
            b->setTouchable(true);
            b->setCurrentFrame(0);
        }
        // IDLE has no step of its own in onGameTick(): physics, clocks, wind and graphics run, but
        // no energy is spent and the ground step does not start.
        data_.gameState = GC::IDLE;
        const double best = data_.currentHighScore;
        scoreToBeatText_->setText("SCORE TO BEAT: " +
                                  (std::isnan(best) ? std::string("0") : wholeNumber(best)));
        scoreToBeatText_->setVisible(true);
        scoreToBeatText_->setAlpha(1);
        introText_->setVisible(true);
        introText_->setAlpha(1);
        replay_->setVisible(true);
        replay_->setAlpha(1);
        skip_->setVisible(false);
    }
    // 19.–21.
    ravenGraphic_->setIsDiving(false);
    bg_->setSpeed(0);
    bg_->activate();
    ravenState_.setNegativeSpeed(false);
    ravenGraphic_->startCrash();
    // The object of the last game is detached first, so that repeated games do not pile them up on
    // the stage.
    if (hit_) hit_->removeFromParent();
    hit_ = std::make_shared<Hit>();
    hit_->setPosition(50, 300);
    hit_->setAlpha(0);
    hit_->setVisible(false);
    hit_->setTouchable(false);
    addChild(hit_);
    faceRight();
    ravenGraphic_->setRavenDirection(1);
    // 22.–25.
    startLoop();
    data_.curTimestamp = app_.wallClock().utcSeconds();
    data_.curLevelTime = now();
    // gameResume() adds each pause to skipTime, so curLevelTime minus skipTime is the time played.
    // A start at 1000, a pause of 500 and a present time of 4000 leave 2500.
    data_.skipTime = data_.curLevelTime;
    // The version as the tuning file writes it ("0.1"); a file without one gives the number
    // it reads as.
    const std::string version = data_.versionText.empty() ? wholeNumber(data_.versionNo) : data_.versionText;
    record(GC::EVENT_LEVEL_START, std::string(GC::ACTIVITY_GROUND), ravenState_.contact(), 1,
           "Version=" + version);
    if (data_.isTutOn) {
        const auto p = raven_->position();
        // The first bubble is logged with the fixed values of a fresh game: no wind or distance,
        // full energy, difficulty 0 and multiplier 1.
        Logger::logData(GC::EVENT_TUTORIAL_BUBBLE_SHOW, 0, 0, 0, 100, p.x, p.y, scoreLayer_->efficiency(),
                        scoreLayer_->speed(), raven_->angle() * 180 / 3.141592653589793,
                        std::string(GC::ACTIVITY_GROUND), 0, 1, space_.bodies(), std::string("Tree2"), 1,
                        std::string("ID=1"));
    }
}

void InGame::onGameTick() {
    // Physics advances by a fixed sixtieth of a second per frame, whatever time has really passed.
    space_.step(1.0 / 60);
    data_.curTimestamp = app_.wallClock().utcSeconds();
    data_.curLevelTime = now();
    // The frame time must be known before the steps below, which scale their changes by it.
    calculateElapsed();
    // Wind sound, and the leaves fading once the gust is over.
    wind_.frame();
    // The state is read once per frame. If the collision check changes it, the step already chosen
    // still runs and the new state takes effect on the next frame.
    switch (data_.gameState) {
        case GC::GROUND:
            spawner_.calculateRates(scoreLayer_->pixelDistance());
            // Contacts are settled first, so a meal or mating that starts here already gets its
            // first step in this frame.
            checkCollision();
            groundTick();
            break;
        case GC::FLYING:
            spawner_.calculateRates(scoreLayer_->pixelDistance());
            checkCollision();
            flyingTick();
            break;
        case GC::PAUSE:
            // Runs for one frame only, since gamePause() stops this loop.
            gamePause();
            break;
        case GC::RESUME:
            gameResume();
            break;
        case GC::OVER:
            gameOverStep();
            break;
        case GC::TUTORIAL:
            tutorial_.playTutorial();
            break;
        default:
            break;
    }
    // Graphics follow their bodies last, so they show the positions this frame's step has set.
    for (const auto& body : space_.bodies())
        PhysicsData::graphicsUpdate(*body);
}

void InGame::calculateElapsed() {
    timeCurrent_ = now();
    // The first call has no earlier time to compare with, so it yields 0 rather than the whole
    // clock value.
    if (timePrevious_ == 0) timePrevious_ = timeCurrent_;
    // A long gap counts as two seconds at most: 5000 ms becomes 2000, which limits how far one
    // step can move things.
    elapsed_ = std::min(2000.0, timeCurrent_ - timePrevious_);
    timePrevious_ = timeCurrent_;
}

void InGame::gamePause() {
    ravenState_.setEating(false);
    // gameResume() subtracts this moment from its own to get the length of the pause.
    pausedTime_ = now();
    actorsOffClock();
    SoundManager::getInstance().stopSound("RavenEating");
    // Set before the record below, which therefore carries the disabled reading.
    scoreLayer_->setEfficiency(GC::EFFICIENCY_DISABLED);
    record(GC::EVENT_PAUSE, calculateActivity(), std::nullopt, 1, std::nullopt);
    excessParticle_->stop();
    wind_.hideLeaves();
    if (hit_) hit_->setVisible(false);
    wind_.stopCycle();
    bg_->setSpeed(0);
    // A glide cannot continue through a pause, so one that counted gets its end record now.
    if (ravenState_.endCountedGlide()) {
        record(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt);
    }
    ravenGraphic_->stopGlide();
    ravenGraphic_->stopWalking();
    uiContainer_->setTouchable(false);
    pauseScreen_->btnReset();
    wind_.stillLeaves();
    tutorial_.hide();
    pauseScreen_->showResume();
    pauseScreen_->show();
    setAllButtonFrames(1);
    // No further frame is stepped until the loop is started again; the rest of the current one
    // still finishes.
    stopLoop();
    stopListeningToControls();
}

void InGame::gameResume() {
    mouseChoice_ = "no choice";
    // A pause from 3000 to 3500 adds 500, keeping it out of the time played.
    data_.skipTime += now() - pausedTime_;
    data_.curLevelTime = now();
    actorsOnClock();
    wind_.showLeaves();
    if (hit_) hit_->setVisible(true);
    // Uses up the time spent paused, so the next frame measures only from here.
    calculateElapsed();
    record(GC::EVENT_RESUME, calculateActivity(), std::nullopt, 1, std::nullopt);
    // The pause put every button on frame 1. Those that cannot be touched, such as the ground
    // buttons in flight, keep it.
    for (auto& b : uiButtons_)
        if (b->touchable()) b->setCurrentFrame(0);
    if (ravenState_.isWalking()) ravenGraphic_->startWalking();
    // The ground scrolls only while the raven is at the right limit; elsewhere the raven itself
    // moves, so the speed stays at the 0 set by the pause.
    if (raven_->position().x == GC::RAVEN_MAXX) bg_->setSpeed(scoreLayer_->speed() / 1000);
    wind_.blowLeavesAtWind();
    uiContainer_->setTouchable(true);
    if (data_.isTutOn) tutorial_.show();
    if (data_.previousGameState == GC::TUTORIAL) {
        data_.gameState = GC::TUTORIAL;
    } else if (ravenState_.lastTakeOffTime() == 0) {
        data_.gameState = GC::IDLE;
    } else {
        // Reached only after a first take-off, so resuming on the start tree does not set the wind
        // going early.
        if (!data_.isTutOn) wind_.startCycle();
        // Exact equality is enough because the ground step puts a standing raven precisely at the
        // ground height.
        data_.gameState = raven_->position().y == ravenState_.groundHeight() ? GC::GROUND : GC::FLYING;
    }
    startLoop();
    listenToControls();
}

// Runs each frame in the OVER state. While the raven is above its surface it only falls; the frame
// that finds it down does the closing work once, because it also stops the loop.
void InGame::gameOverStep() {
    auto p = raven_->position();
    if (p.y < ravenState_.groundHeight()) {
        data_.currentScreen = GC::GAME_OVER_SCREEN;
        obstacles_.animateObstacle();
        cats_.animateCat();
        uiContainer_->setTouchable(false);
        pauseScreen_->setVisible(false);
        ravenGraphic_->gameEndCrash(false);
        // The fall goes 2 to the right and one gravity value down per frame, without scaling by
        // frame time.
        raven_->setPosition({p.x + 2, p.y + data_.gravity});
        return;
    }
    data_.currentScreen = GC::GAME_OVER_SCREEN;
    scoreLayer_->setEfficiency(GC::EFFICIENCY_DISABLED);
    excessParticle_->stop();
    if (hit_) hit_->setVisible(false);
    wind_.hideLeaves();
    uiContainer_->setTouchable(false);
    setAllButtonFrames(1);
    // The last falling step can overshoot the surface, so the raven is set exactly on it.
    raven_->setPosition({p.x, double(ravenState_.groundHeight())});
    pauseScreen_->setVisible(false);
    ravenGraphic_->setMode(GC::CRASH);
    ravenGraphic_->gameEndCrash(true);

    wind_.stopCycle();
    bg_->setSpeed(0);
    stopLoop();
    ravenGraphic_->stopGlide();
    ravenGraphic_->stopWalking();
    bg_->deactivate();
    actorsOffClock();

    gameOver_->setMultiplier(scoreLayer_->multiplier());
    // The distance is rounded up before it is multiplied: 120.3 becomes 121, and a multiplier of 3
    // makes 363. The game-over screen gets the two factors separately.
    const double score = std::ceil(scoreLayer_->scoreDistance());
    gameOver_->setScore(engine::toInt32(score));
    // On a raised surface the contact stays what it was, so the end record names the object the
    // raven came down on.
    if (ravenState_.groundHeight() == GC::GROUND_LEVEL)
        ravenState_.setContact("Ground", ravenState_.lastContactID());
    // The last cost can overdraw the energy; clearing it keeps a negative percentage out of the
    // end record.
    if (ravenState_.energy() < 0) ravenState_.setEnergy(0);
    gameOver_->setVisible(true);

    // The best score. While it is still unknown (the server has not answered), this game's
    // final score is submitted instead: the server keeps each player's best.
    const double final = score * scoreLayer_->multiplier();
    std::string data = "Outcome=Death|Highscore=0";
    double submitted = data_.lmHighScore;
    // An unknown best stays NaN and only the submission uses this score. A best of 0 is replaced
    // without being reported as a new high score; only beating a real one gives Highscore=1.
    // Otherwise the old best is submitted again.
    if (std::isnan(data_.lmHighScore)) {
        submitted = final;
    } else if (data_.lmHighScore == 0) {
        data_.lmHighScore = submitted = final;
    } else if (final > data_.lmHighScore) {
        data_.lmHighScore = submitted = final;
        data = "Outcome=Death|Highscore=1";
    }
    record(GC::EVENT_LEVEL_END, std::string(GC::ACTIVITY_GROUND), ravenState_.contact(), 1, data);
    // The callback is optional; without one the score is not submitted.
    if (submitScore_) submitScore_(submitted);
}

void InGame::deactivate(std::optional<std::string> reason) {
    if (!built_) return;
    // Any other reason, or none, leaves without an end record. The record has to precede
    // space_.clear(), because it lists the bodies in the space.
    if (reason == "Restart" || reason == "Quit") {
        record(GC::EVENT_LEVEL_END, std::string(GC::ACTIVITY_GROUND), ravenState_.contact(), 1,
               "Outcome=" + *reason + "|Highscore=0");
    }
    bg_->deactivate();
    SoundManager::getInstance().stopSound("Score");
    stopListeningToControls();
    stopLoop();
    groundUI_->setVisible(false);
    uiButtons_[4]->setTouchable(false);
    uiButtons_[5]->setTouchable(false);
    space_.clear();
    // Animations of the two start texts are dropped so that they do not run on after the game is
    // left.
    app_.animationClock().removeTweens(introText_.get());
    app_.animationClock().removeTweens(scoreToBeatText_.get());
    excessParticle_->stop();
}

// Ends every activity still open, each with its own end record, so that no start is left without
// an end. The fall itself begins with the next frame, when onGameTick() sees OVER.
void InGame::energyExhausted() {
    if (collisions_.inThermal()) {
        collisions_.setInThermal(false);
        record(GC::EVENT_THERMAL_END, calculateActivity(), ravenState_.contact(), ravenState_.lastContactID(),
               std::nullopt);
    }
    cats_.endAttacks();
    if (ravenState_.isMating()) {
        ravenState_.setMating(false);
        ravenGraphic_->stopMating();  // the mate keeps its time left
        // energyChange has summed the cost of this mating, so 45 of 2000 energy is reported as 3
        // percent, rounded up from 2.25.
        record(GC::EVENT_MATE_END, std::string(GC::ACTIVITY_GROUND_MATING), ravenState_.contact(),
               ravenState_.lastContactID(),
               "EnergyCost=" +
                   wholeNumber(std::ceil(double(ravenState_.energyChange()) / data_.maxEnergy * 100)) +
                   "|Success=0");
    }
    if (ravenState_.hasWalkStart()) {
        ravenState_.setWalkStart(false);
        record(GC::EVENT_WALK_END, std::string(GC::ACTIVITY_GROUND_MOVING), ravenState_.contact(),
               ravenState_.lastContactID(), std::nullopt);
    }
    if (ravenState_.endCountedGlide()) {
        record(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt);
    }
    if (data_.isSFXOn) SoundManager::getInstance().playSound("GameOver");
    scoreLayer_->updateData(0);
    data_.gameState = GC::OVER;
    // From here the player can no longer steer; the fall runs by itself.
    stopListeningToControls();
}

void InGame::removeActorBodies() {
    // Every actor graphic lives in the two actor containers; the raven and its legs stay.
    std::vector<std::shared_ptr<engine::PhysicsBody>> actors;
    // The bodies are collected first because removing them while walking the space's own list
    // would disturb the loop.
    for (const auto& body : space_.bodies())
        if (body != raven_ && body != legs_) actors.push_back(body);
    for (const auto& body : actors)
        space_.remove(*body);
    obstacleContainer_->removeChildren();
    objectContainer_->removeChildren();
    // Emptying the object container also detached the obstacle container inside it. It goes back
    // at index 0, behind objects added later.
    objectContainer_->addChildAt(obstacleContainer_, 0);
    for (const auto& body : space_.bodies())
        PhysicsData::graphicsUpdate(*body);
}

void InGame::actorsOffClock() {
    ravenGraphic_->remove();
    obstacles_.offClock();
    cats_.offClock();
    // actorsOnClock() does not start this sound again, so it stays silent after a pause.
    SoundManager::getInstance().stopSound("Score");
}

void InGame::actorsOnClock() {
    ravenGraphic_->resume();
    obstacles_.onClock();
    cats_.onClock();
}

void InGame::startLoop() {
    // A nonzero handle means the loop is running; a second listener would step the game twice per
    // frame.
    if (tickListener_) return;
    tickListener_ = addEventListener(engine::Event::ENTER_FRAME, [this](engine::Event&) { onGameTick(); });
}

void InGame::stopLoop() {
    if (!tickListener_) return;
    removeEventListener(tickListener_);
    // Clearing the handle is what lets startLoop() add a listener again.
    tickListener_ = 0;
}

void InGame::listenToControls() {
    if (touchListener_) return;
    touchListener_ = addEventListener(engine::Event::TOUCH, [this](engine::Event& e) {
        // Events that are not touch events are ignored.
        if (auto* t = e.as<engine::TouchEvent>()) newUI(*t);
    });
}

void InGame::stopListeningToControls() {
    if (!touchListener_) return;
    removeEventListener(touchListener_);
    touchListener_ = 0;
}

// Changes even buttons that cannot be touched, and leaves their touchability as it is.
void InGame::setAllButtonFrames(int frame) {
    for (auto& b : uiButtons_)
        b->setCurrentFrame(frame);
}

}  // namespace nimbrel

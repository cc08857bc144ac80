// The player's input on the gameplay screen: six on-screen buttons along the sides and in the
// bottom corners, and touches in the play area between them, whose position relative to the
// raven chooses the input. One touch is followed at a time. In flight a press pitches and
// spreads the wings, a tap flaps at release and a long press glides; on the ground the corner
// inputs hop or walk and the flight inputs take off; the first release of a game takes off.

#include <cmath>

#include "engine/anim/Tween.h"
#include "engine/core/Numbers.h"
#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameConstants.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/UILayer.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Raven.h"
#include "src/screens/GameOver.h"
#include "src/screens/InGame.h"
#include "src/screens/PauseScreen.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

using GC = GameConstants;
using engine::TouchPhase;

namespace {
// Value of mouseChoice_ while no input is latched. The collision code writes the same text, so the
// two must stay equal.
constexpr const char* NO_CHOICE = "no choice";

// Inputs are the button numbers as text: "1" to "4" are flight inputs, "5" and "6" walk left and
// right. The number less one is the index into uiButtons_.
bool isFlightInput(const std::string& input) {
    return input == "1" || input == "2" || input == "3" || input == "4";
}
bool isGroundInput(const std::string& input) {
    return input == "5" || input == "6";
}
std::string typeData(const std::string& input) {
    return "Type=" + InGame::calculateInputType(input);
}

std::shared_ptr<engine::Image> plate(double x, double y) {
    auto t = Assets::getLayer4Atlas().texture("blue/bcg");
    if (!t) throw std::runtime_error("gameplay controls: no texture blue/bcg");
    auto img = std::make_shared<engine::Image>(*t);
    // A negative x is taken as the left edge, any other as the centre: 900 with a plate 100 wide
    // gives 850, while −52 stays as it is.
    img->setPosition(x < 0 ? x : x - img->width() / 2, y);
    return img;
}
}  // namespace

// The frames are button states rather than an animation, so the clip is paused and its frame set
// by hand: 0 normal, 1 blocked, 2 hovered, 3 pressed. A missing texture set throws here instead of
// failing at the first touch.
std::shared_ptr<engine::MovieClip> InGame::makeButton(const std::string& name, const std::string& prefix) {
    auto frames = Assets::getLayer4Atlas().textures(prefix);
    if (frames.empty()) throw std::runtime_error("gameplay controls: no textures " + prefix);
    auto clip = std::make_shared<engine::MovieClip>(std::move(frames), 2);
    clip->setName(name);
    clip->pause();
    return clip;
}

// The order of the push_back calls is a rule: flight buttons 1 to 4, then left, then right.
// inputEnabled, landOn and the touch handlers all find buttons by that position.
void InGame::createUI() {
    uiContainer_ = std::make_shared<UILayer>();
    uiContainer_->setPosition(55, 0);
    addChild(uiContainer_);
    uiContainer_->addChild(plate(900, 10));
    uiContainer_->addChild(plate(-52, 10));
    const std::array<std::pair<const char*, double>, 4> flight = {
        {{"1", 0}, {"2", 10}, {"3", 210}, {"4", 430}}};
    for (const auto& [id, y] : flight) {
        auto clip = makeButton(id, std::string("ui/") + id + "_");
        // Positions are relative to the container at x 55, so "1" starts at −20 on the parent and
        // the others are centred on 955. The ground buttons below have no such offset.
        clip->setPosition(std::string(id) == "1" ? -75 : 900 - clip->width() / 2, y);
        uiContainer_->addChild(clip);
        uiButtons_.push_back(clip);
    }
    groundUI_ = std::make_shared<UILayer>();
    addChild(groundUI_);
    auto left = makeButton("left", "ui/L_");
    left->setPosition(20, 680);
    auto right = makeButton("right", "ui/R_");
    right->setPosition(890, 680);
    for (auto& clip : {left, right}) {
        // The ground buttons start disabled and hidden; landOn enables them on walkable surfaces
        // and a take-off from the ground disables them again.
        clip->setTouchable(false);
        groundUI_->addChild(clip);
        uiButtons_.push_back(clip);
    }
    groundUI_->setVisible(false);
}

std::string InGame::calculateInputType(const std::string& input) {
    return std::string(GC::inputTypeName(input));
}

// Names what the raven is doing for the log. During a pause or resume the state before it is used,
// so an event logged then still tells flight from ground.
std::string InGame::calculateActivity() const {
    const bool pausing = data_.gameState == GC::PAUSE || data_.gameState == GC::RESUME;
    const std::uint32_t state = pausing ? data_.previousGameState : data_.gameState;
    if (state == GC::FLYING) return std::string(GC::ACTIVITY_AIR);
    // The first match wins, so eating and mating take precedence over a speed that is not yet
    // zero. States other than FLYING, the tutorial among them, also end up in these ground names.
    if (ravenState_.isEating()) return std::string(GC::ACTIVITY_GROUND_EATING);
    if (ravenState_.isMating()) return std::string(GC::ACTIVITY_GROUND_MATING);
    if (scoreLayer_->speed() > 0) return std::string(GC::ACTIVITY_GROUND_MOVING);
    return std::string(GC::ACTIVITY_GROUND);
}

// Maps a point to an input without asking whether that input is enabled. The side strips act as
// fixed buttons: (950, 300) is "3", (50, 600) is "1" and (50, 700) is "5".
std::string InGame::chooseInput(double x, double y) const {
    if (x > 885 || x < 131) {
        if (y > 665) return x < 131 ? "5" : "6";
        if (x < 131) return "1";
        return y < 220 ? "2" : y < 440 ? "3" : "4";
    }
    const auto r = raven_->position();
    // Between the strips the raven is the reference. With the raven at (300, 400) in flight, x
    // below 300 gives "1", and to its right y 330 gives "2", 430 gives "3" and 470 gives "4".
    switch (data_.gameState) {
        case GC::FLYING:
        case GC::IDLE:
            if (x < r.x) return "1";
            if (y < r.y - 60) return "2";
            if (y > r.y + 60) return "4";
            return "3";
        // On the ground a touch more than 60 above the raven is a flight input, anything lower
        // walks or hops. With the raven at (300, 400), (500, 330) gives "2" and (500, 350) gives
        // "6".
        case GC::GROUND:
            if (x < r.x) return y < r.y - 60 ? "1" : "5";
            return y < r.y - 60 ? "2" : "6";
        default:
            return "2";
    }
}

// The range test comes before the list access, so text that is no button number is simply refused.
bool InGame::inputEnabled(const std::string& input) const {
    const int n = engine::toInt32(engine::toNumber(input));
    if (n < 1 || n > 6) return false;
    if (!uiButtons_[static_cast<std::size_t>(n - 1)]->touchable()) return false;
    // Flight inputs also depend on their container, which showFlightButtons switches off during an
    // obstacle contact. The ground inputs keep working then.
    return !(isFlightInput(input) && !uiContainer_->touchable());
}

// Turns one touch event into an input and passes it to the handler for the game state. The filters
// run in order: tutorial dismissal, other controls, choice of input, then whether it is enabled. A
// handler can therefore rely on an enabled input.
void InGame::newUI(engine::TouchEvent& e) {
    auto* st = stage();
    if (!st) return;
    const auto touch = e.getTouch(*st);
    if (!touch) return;
    const auto phase = touch->phase;
    if (phase == TouchPhase::Began) {
        mouseChoice_ = NO_CHOICE;
        // Clears the flag before the test below, so a new press is never swallowed along with the
        // one that dismissed the tutorial.
        tutorial_.setDismissingTouch(false);
    }
    // The rest of a dismissing touch is ignored up to and including its release, which would
    // otherwise count as a tap.
    if (tutorial_.dismissingTouch() && phase != TouchPhase::Hover) {
        if (phase == TouchPhase::Ended) tutorial_.setDismissingTouch(false);
        return;
    }
    // Resets the highlights first; the code further down then lights the button in use, so none
    // stays lit from an earlier event.
    for (auto& b : uiButtons_)
        if (b->touchable()) b->setCurrentFrame(0);
    // Touches on the pause and game-over screens and the tutorial buttons are not inputs.
    if (touch->isOn(*pauseScreen_) || touch->isOn(*gameOver_) || touch->isOn(*replay_) || touch->isOn(*skip_))
        return;

    const double x = touch->global.x, y = touch->global.y;
    // A press on an enabled input is latched. The finger may then slide across the screen and
    // still control that input until its release, instead of switching at each zone border.
    std::string input = mouseChoice_;
    if (input == NO_CHOICE) {
        input = chooseInput(x, y);
        if (phase == TouchPhase::Began && inputEnabled(input)) mouseChoice_ = input;
    }
    const bool strip = x > 885 || x < 131;
    // Touches in the side strips are logged as −2, −2 in place of their position, which sets them
    // apart from touches in the play area.
    const double cx = strip ? -2 : x, cy = strip ? -2 : y;

    // A refused input must still finish what an earlier press began. If the flight buttons are
    // switched off while the finger is down, its release ends the glide without a flap, or closes
    // the walk and stops the motion.
    if (!inputEnabled(input)) {
        if (phase == TouchPhase::Ended && data_.gameState == GC::FLYING && ravenState_.hasGlideStart()) {
            endGlide(input, cx, cy);
        } else if (phase == TouchPhase::Ended && data_.gameState == GC::GROUND) {
            if (ravenState_.hasWalkStart()) {
                recordTouch(GC::EVENT_WALK_END, std::string(GC::ACTIVITY_GROUND_MOVING),
                            ravenState_.contact(), ravenState_.lastContactID(), typeData(input), cx, cy);
                ravenState_.setWalkStart(false);
            }
            stopGroundMotion();
        }
        // A refused press is logged as a plain touch without an input type, except in the
        // tutorial.
        if (phase == TouchPhase::Began && data_.gameState != GC::TUTORIAL)
            recordTouch(GC::EVENT_TOUCH, calculateActivity(), ravenState_.contact(),
                        ravenState_.lastContactID(), std::nullopt, cx, cy);
        mouseChoice_ = NO_CHOICE;
        return;
    }
    auto& clip = *uiButtons_[static_cast<std::size_t>(engine::toInt32(engine::toNumber(input)) - 1)];
    if (phase == TouchPhase::Hover) clip.setCurrentFrame(2);
    // Hovering changes the highlight and goes no further; the handlers see press, move and
    // release.
    if (phase != TouchPhase::Began && phase != TouchPhase::Moved && phase != TouchPhase::Ended) return;
    switch (data_.gameState) {
        case GC::TUTORIAL:
            onTutorialTouch(phase, input, cx, cy);
            break;
        case GC::FLYING:
            onFlightTouch(phase, input, cx, cy);
            break;
        case GC::GROUND:
            if (phase == TouchPhase::Ended)
                onGroundRelease(input, cx, cy);
            else
                onGroundPress(phase, input, cx, cy);
            break;
        case GC::IDLE:
            // Before the first take-off just the release matters, so holding a finger down does
            // not start the game.
            if (phase == TouchPhase::Ended) onIdleRelease(input, cx, cy);
            break;
        default:
            break;
    }
}

// A press or move sets the pose, and the release decides: without a glide start it was a tap and
// flaps, with one it ends the glide. The tutorial uses this handler too.
void InGame::onFlightTouch(TouchPhase phase, const std::string& input, double cx, double cy) {
    auto& clip = *uiButtons_[static_cast<std::size_t>(engine::toInt32(engine::toNumber(input)) - 1)];
    if (phase == TouchPhase::Began) ravenState_.setLastGlideStart(now());
    if (phase == TouchPhase::Began || phase == TouchPhase::Moved) {
        ravenState_.setCanMate(false);
        // Moves arrive repeatedly during one press. This test spreads the wings and records the
        // start once.
        if (ravenState_.isGliding() == 0) {
            ravenGraphic_->startGlide();
            ravenState_.setGliding(1);
            recordTouch(GC::EVENT_GLIDE_START, std::string(GC::ACTIVITY_AIR), std::nullopt, 1,
                        typeData(input), cx, cy, true);
        }
        clip.setCurrentFrame(3);
        // The angle outlives the press: flap reads it at release to choose its table entries, so
        // pressing "1" and letting go flaps with −45.
        if (input == "1") ravenGraphic_->setAngle(-45);
        if (input == "2") ravenGraphic_->setAngle(-30);
        if (input == "3") ravenGraphic_->setAngle(0);
        if (input == "4") ravenGraphic_->setAngle(30);
        return;
    }
    ravenState_.setCanMate(true);
    // Has to run before flap, which sets the last click time to now. A flap 800 ms after the
    // previous one uses 25, one after 300 ms uses 125.
    ravenGraphic_->changeRavenFlappingSpeed(now() - ravenState_.lastClickTime() > 500 ? 25 : 125);
    ravenState_.setGliding(0);
    if (!ravenState_.hasGlideStart()) {
        flap(input, cx, cy);
    } else {
        ravenState_.setGlideStart(false);
        ravenGraphic_->stopGlide();
        recordTouch(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, typeData(input), cx,
                    cy);
    }
    mouseChoice_ = NO_CHOICE;
}

// Applies one wing beat. The angle class and the speed band pick the table entries, and both are
// read before the speed changes, so the beat depends on the state in which it began.
void InGame::flap(const std::string& input, double cx, double cy) {
    const int c = angleClass(ravenGraphic_->angle());
    const int b = speedBand(scoreLayer_->speed(), data_.speedRangeLimits);
    ravenState_.setLastClickTime(now());
    ravenState_.setEnergy(ravenState_.energy() - entry(data_.energyAtFlap, c));
    if (data_.isSFXOn) {
        // Stopped first so that the sound starts over on quick taps.
        SoundManager::getInstance().stopSound("Flap");
        SoundManager::getInstance().playSound("Flap");
    }
    ravenGraphic_->startFlapping();
    auto& score = *scoreLayer_;
    // Thrust for this angle and speed plus the share of the wind: 100 × 0.8 + 10 × 0.5 gives h =
    // 85.
    const double h =
        entry(data_.horizontalFlapConstant, c) * multiplierAt(data_.horizontalFlapMultiplier, b, c) +
        wind_.wind() * entry(data_.windMultipliers, c);
    // The speed is a magnitude, so for a raven moving left the same thrust works as a brake: with
    // h = 85, 200 drops to 115 instead of rising to 285. Friction is then taken off in both cases.
    score.setSpeed(ravenState_.isNegativeSpeed() ? score.speed() - h : score.speed() + h);
    score.setSpeed(score.speed() - entry(data_.friction, c));
    // The limit is tested before the lift is added, so one beat may carry the speed past it; a
    // beat that starts at or above the limit sets it to the limit.
    if (ravenState_.speedY() < data_.maxVerticleSpeed)
        ravenState_.setSpeedY(ravenState_.speedY() + (entry(data_.verticleFlapConstant, c) *
                                                          multiplierAt(data_.verticleFlapMultiplier, b, c) -
                                                      data_.gravity));
    else
        ravenState_.setSpeedY(data_.maxVerticleSpeed);
    recordTouch(GC::EVENT_FLAP, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, typeData(input), cx, cy);
}

// Ends a glide on a refused input. Unlike the release in onFlightTouch, it never flaps.
void InGame::endGlide(const std::string& input, double cx, double cy) {
    ravenGraphic_->changeRavenFlappingSpeed(now() - ravenState_.lastClickTime() > 500 ? 25 : 125);
    ravenState_.setGlideStart(false);
    ravenState_.setGliding(0);
    ravenGraphic_->stopGlide();
    recordTouch(GC::EVENT_GLIDE_END, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, typeData(input), cx, cy);
}

// The walking flag, the scrolling background and the score speed describe the same motion and are
// stopped together; otherwise the scenery or the distance would run on under a standing raven.
void InGame::stopGroundMotion() {
    ravenState_.setWalking(false);
    bg_->setSpeed(0);
    scoreLayer_->setSpeed(0);
}

// Handles press and move on the ground. Ground inputs start walking at once, while flight inputs
// just note the time and wait for the release.
void InGame::onGroundPress(TouchPhase phase, const std::string& input, double cx, double cy) {
    auto& clip = *uiButtons_[static_cast<std::size_t>(engine::toInt32(engine::toNumber(input)) - 1)];
    if (phase == TouchPhase::Began) {
        // Set at the press and not on moves, so the release can measure the whole touch and tell a
        // hop from a walk.
        ravenState_.setGroundPressTime(now());
        ravenState_.setWalkStart(false);
    }
    clip.setCurrentFrame(3);
    // A flight input leaves the meal or mating alone until its release, where onGroundRelease
    // interrupts it.
    if (isGroundInput(input)) ground_.interruptMealAndMating();
    ravenState_.setCanMate(false);
    excessParticle_->stop();
    ravenGraphic_->stopMating();
    scoreLayer_->stopGlow();
    scoreLayer_->stopEnergyEffect();
    if (isGroundInput(input)) {
        const bool left = input == "5";
        // Trunk side 1 blocks walking left and 2 walking right; the other direction stays open so
        // the raven can get away.
        if (collisions_.inTreeTrunk() != (left ? 1 : 2)) {
            // Moves repeat this call during one press; the walking flag keeps the start from being
            // recorded again.
            if (!ravenState_.isWalking())
                recordTouch(GC::EVENT_WALK_START, std::string(GC::ACTIVITY_GROUND_MOVING),
                            ravenState_.contact(), ravenState_.lastContactID(), typeData(input), cx, cy,
                            true);
            ravenState_.setWalking(true);
            ravenGraphic_->startWalking();
        } else {
            stopGroundMotion();
        }
        // At 200 or more the raven keeps its direction. The speed has no sign, so changing the
        // flag would reverse the full motion at once.
        if (scoreLayer_->speed() < 200) {
            ravenState_.setNegativeSpeed(left);
            if (left)
                faceLeft();
            else
                faceRight();
        }
    } else {
        ravenState_.setLastGlideStart(now());
    }
}

// Ground inputs end as a hop or the end of a walk, and flight inputs as a take-off.
void InGame::onGroundRelease(const std::string& input, double cx, double cy) {
    ground_.interruptMealAndMating();
    ravenState_.setCanMate(true);
    excessParticle_->stop();
    ravenGraphic_->stopMating();
    scoreLayer_->stopGlow();
    scoreLayer_->stopEnergyEffect();
    auto& score = *scoreLayer_;
    if (isGroundInput(input)) {
        const bool left = input == "5";
        // A touch of 150 ms below speed 1000 is a hop. After 350 ms the walk ends and is recorded;
        // at exactly 200 ms it ends without a record.
        if (score.speed() < 1000 && now() - ravenState_.groundPressTime() < 200) {
            ravenState_.setWalking(false);
            ravenState_.setNegativeSpeed(left);
            ravenState_.setEnergy(ravenState_.energy() - data_.groundHop);
            score.setSpeed(score.speed() + data_.hopDistance);
            if (left)
                faceLeft();
            else
                faceRight();
            // Towards a blocking trunk the hop is cancelled and the speed just added is cleared
            // again. The energy for it is spent either way.
            if (collisions_.inTreeTrunk() != (left ? 1 : 2)) {
                ravenGraphic_->hopOnce();
                ravenGraphic_->setMode(GC::HOP);
                recordTouch(GC::EVENT_HOP, std::string(GC::ACTIVITY_GROUND_MOVING), ravenState_.contact(),
                            ravenState_.lastContactID(), typeData(input), cx, cy);
            } else {
                stopGroundMotion();
            }
        } else {
            if (now() - ravenState_.groundPressTime() > 200 && ravenState_.hasWalkStart())
                recordTouch(GC::EVENT_WALK_END, std::string(GC::ACTIVITY_GROUND_MOVING),
                            ravenState_.contact(), ravenState_.lastContactID(), typeData(input), cx, cy);
            ravenState_.setWalking(false);
            ravenGraphic_->stopWalking();
        }
        mouseChoice_ = NO_CHOICE;
        return;
    }
    // A flight input takes off, unless the finger rested on it for more than a second.
    if (now() - ravenState_.lastGlideStart() > 1000) return;
    faceRight();
    // Starts the grace times that keep the surface just left from catching the raven. It must be
    // read before the ground height is reset below; from the ordinary ground the time is left
    // unchanged.
    if (ravenState_.groundHeight() != GC::GROUND_LEVEL) ravenState_.setLastTakeOffTime(now());
    // Recorded before the contact is cleared, so the end of the walk still names the surface
    // walked on.
    if (ravenState_.isWalking())
        recordTouch(GC::EVENT_WALK_END, std::string(GC::ACTIVITY_GROUND_MOVING), ravenState_.contact(),
                    ravenState_.lastContactID(), typeData(input), cx, cy);
    ravenState_.setWalking(false);
    ravenState_.clearContact();
    data_.gameState = GC::FLYING;
    ravenState_.setGroundHeight(GC::GROUND_LEVEL);
    recordTouch(GC::EVENT_TAKE_OFF, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt, cx, cy);
    groundUI_->setVisible(false);
    uiButtons_[4]->setTouchable(false);
    uiButtons_[5]->setTouchable(false);
    ravenState_.setNegativeSpeed(false);
    ravenState_.setGliding(0);
    // The chosen flight input goes no further than the log: the strength of the first beat comes
    // from the angle the raven already has.
    const int c = angleClass(ravenGraphic_->angle());
    ravenState_.setEnergy(ravenState_.energy() - entry(data_.energyAtFlap, c));
    ravenGraphic_->startFlapping();
    recordTouch(GC::EVENT_FLAP, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, typeData(input), cx, cy);
    // Unlike flap, the take-off uses speed band 0 whatever the current speed is. Wind and friction
    // count here too.
    score.setSpeed(score.speed() +
                   entry(data_.horizontalFlapConstant, c) *
                       multiplierAt(data_.horizontalFlapMultiplier, 0, c) +
                   wind_.wind() * entry(data_.windMultipliers, c) - entry(data_.friction, c));
    // From a surface at or above the ceiling the raven takes off without extra lift.
    if (raven_->position().y > GC::LIFT_CEILING)
        ravenState_.setSpeedY(ravenState_.speedY() + (entry(data_.verticleFlapConstant, c) *
                                                          multiplierAt(data_.verticleFlapMultiplier, 0, c) -
                                                      data_.gravity));
    mouseChoice_ = NO_CHOICE;
}

// Starts the game with a first beat that uses speed band 0 and, unlike flap, costs no energy and
// leaves out wind and friction.
void InGame::onIdleRelease(const std::string& input, double cx, double cy) {
    ravenState_.setGliding(0);
    // Also starts the grace times for landing surfaces and obstacles.
    ravenState_.setLastTakeOffTime(now());
    ravenGraphic_->startFlapping();
    recordTouch(GC::EVENT_FLAP, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, typeData(input), cx, cy);
    recordTouch(GC::EVENT_TAKE_OFF, std::string(GC::ACTIVITY_AIR), std::nullopt, 1, std::nullopt, cx, cy);
    ravenState_.clearContact();
    data_.gameState = GC::FLYING;
    // A wind cycle left from before is dropped first, so that two do not run together. In the
    // tutorial none is started.
    wind_.discardCycle();
    if (!data_.isTutOn) wind_.startCycle();
    const int c = angleClass(ravenGraphic_->angle());
    ravenState_.setSpeedY(ravenState_.speedY() + (entry(data_.verticleFlapConstant, c) *
                                                      multiplierAt(data_.verticleFlapMultiplier, 0, c) -
                                                  data_.gravity));
    scoreLayer_->setSpeed(scoreLayer_->speed() + entry(data_.horizontalFlapConstant, c) *
                                                     multiplierAt(data_.horizontalFlapMultiplier, 0, c));
    // Each text gets a tween of its own, handed to the animation clock, so the fade goes on after
    // this function returns.
    for (auto* text : {&scoreToBeatText_, &introText_}) {
        auto fade = std::make_shared<engine::Tween>(text->get(), 5);
        fade->fadeTo(*text, 0);
        app_.animationClock().add(fade);
    }
    replay_->setVisible(false);
    mouseChoice_ = NO_CHOICE;
}

// Touches count here while the tutorial is in its reach area. In walking mode the ground inputs
// are handled on the spot, and the rest goes to the flight handler, so the tutorial flies by the
// same rules as the game.
void InGame::onTutorialTouch(TouchPhase phase, const std::string& input, double cx, double cy) {
    if (!tutorial_.isReachArea()) return;
    // A finger held when an attempt ended, lifted while the next bubble waits: no flap, or the
    // retry would record (and replay) the speed and lift of a flap made during the bubble.
    if (phase == TouchPhase::Ended && tutorial_.bubbleShown() &&
        ravenState_.lastGlideStart() < tutorial_.lastTutTimeCompleted()) {
        ravenState_.setGliding(0);
        ravenState_.setGlideStart(false);
        ravenGraphic_->stopGlide();
        mouseChoice_ = NO_CHOICE;
        return;
    }
    if (ravenGraphic_->mode() == GC::WALK && isGroundInput(input)) {
        if (phase == TouchPhase::Began || phase == TouchPhase::Moved) {
            ravenState_.setWalking(true);
            // Renewed on moves as well, unlike in onGroundPress, so it holds the latest press or
            // move.
            ravenState_.setGroundPressTime(now());
            ravenGraphic_->startWalking();
            recordTouch(GC::EVENT_WALK_START, std::string(GC::ACTIVITY_GROUND_MOVING), ravenState_.contact(),
                        ravenState_.lastContactID(), typeData(input), cx, cy, true);
            // Turning is done for "5" alone; "6" leaves the direction as it is.
            if (input == "5") {
                ravenState_.setNegativeSpeed(true);
                faceLeft();
            }
        }
        return;
    }
    onFlightTouch(phase, input, cx, cy);
}

void InGame::showFlightButtons(bool noObstacleContact) {
    // While the raven scrapes an obstacle it can neither flap nor steer.
    uiContainer_->setTouchable(noObstacleContact);
    if (data_.isTutOn) return;
    // The fourth button stands for all four. Frames are changed when the blocked state changes, so
    // repeated calls do not wipe out a hovered or pressed frame.
    auto& fourth = *uiButtons_[3];
    if (noObstacleContact && fourth.currentFrame() == 1) {
        for (int i = 0; i < 4; ++i)
            if (uiButtons_[static_cast<std::size_t>(i)]->touchable())
                uiButtons_[static_cast<std::size_t>(i)]->setCurrentFrame(0);
    } else if (!noObstacleContact && fourth.currentFrame() == 0) {
        for (int i = 0; i < 4; ++i)
            uiButtons_[static_cast<std::size_t>(i)]->setCurrentFrame(1);
    }
}

// mirrorX flips whichever way the raven faces, so a second call would turn it back. The stored
// direction prevents that and must change together with the flip.
void InGame::faceLeft() {
    if (ravenGraphic_->ravenDirection() == -1) return;
    raven_->mirrorX();
    ravenGraphic_->setRavenDirection(-1);
}

void InGame::faceRight() {
    // Any value but −1 counts as facing right already.
    if (ravenGraphic_->ravenDirection() != -1) return;
    raven_->mirrorX();
    ravenGraphic_->setRavenDirection(1);
}

}  // namespace nimbrel

/*
 * Constructs the gameplay screen, composes its display tree and implements the small calls through
 * which the simulation parts reach the game. Construction only wires the parts together; joining
 * the stage starts the tuning request, whose completion runs drawGame. Until then the bodies,
 * background and overlays are null, so the methods that use them need built() to be true.
 * Afterwards the parts call back here for time, scroll distance, new objects and the end of
 * energy, and these calls are passed on to the background, spawner, tutorial or session code.
 */
#include "src/screens/InGame.h"

#include <stdexcept>

#include "src/Assets.h"
#include "src/Data.h"
#include "src/GameContext.h"
#include "src/Lumora/LMSession.h"
#include "src/PhysicsData.h"
#include "src/TuningFile.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/UILayer.h"
#include "src/objects/GameBackground.h"
#include "src/objects/Hit.h"
#include "src/objects/Raven.h"
#include "src/screens/GameOver.h"
#include "src/screens/PauseScreen.h"

namespace nimbrel {

namespace {
// The gameplay artwork lives in the fourth-layer atlas, the legs probe in the raven's, the
// tutorial buttons in the screen atlas.
engine::Texture texture(std::string_view name) {
    // The atlases are tried in this order, so a name present in more than one resolves to the
    // first. A name found in none throws, which stops drawGame part way.
    if (auto t = Assets::getLayer4Atlas().texture(name)) return *t;
    if (auto t = Assets::getRaven().texture(name)) return *t;
    if (auto t = Assets::getScreenAtlas().texture(name)) return *t;
    throw std::runtime_error("gameplay screen: no texture " + std::string(name));
}

std::shared_ptr<engine::Image> image(std::string_view name, double x, double y) {
    auto img = std::make_shared<engine::Image>(texture(name));
    img->setPosition(x, y);
    return img;
}
}  // namespace

// The parts receive *this as their World while most of the screen is still empty, so their
// constructors must not call back into it: groundSpeed, for example, dereferences bg_. The default
// score submitter looks up the session object when a score is sent, not here.
InGame::InGame(GameContext& context, PlayerSettings& settings)
    : context_(context),
      app_(context.app()),
      data_(context.data()),
      settings_(settings),
      submitScore_([](double score) { LMSession::GetSessionObject().HighScores().SubmitScore(score); }),
      flight_(data_, app_.random(), ravenState_, *this),
      ground_(data_, app_.random(), space_, ravenState_, *this),
      collisions_(data_, app_.random(), space_, ravenState_, *this),
      wind_(data_, app_.timers(), app_.random()),
      obstacles_(data_, space_, app_.random(), *this),
      cats_(data_, space_, app_.random(), *this),
      spawner_(data_, app_.animationClock(), app_.random(), space_, *this),
      tutorial_(context, space_, *this) {
    // The tuning file is read once, when the screen first joins the stage; the screen is built
    // when it has been handled.
    addEventListener(engine::Event::ADDED_TO_STAGE, [this](engine::Event&) {
        // The event comes again whenever the screen rejoins the stage. The stored request is not
        // cleared here, so it keeps the file from being read a second time.
        if (tuningRequest_) return;
        tuningRequest_ = TuningFile::request(app_, data_, TuningFile::shippedFile(), [this] { drawGame(); });
    });
}

InGame::~InGame() = default;

void InGame::drawGame() {
    if (built_) return;
    // The raven body and its legs probe; the space only answers overlap queries.
    ravenGraphic_ = std::make_shared<Raven>(app_.animationClock());
    // The raven and its legs are two separate bodies, with the legs starting 15 to the left of and
    // 36 below the raven's position. Code that moves one has to keep the other in step.
    raven_ = PhysicsData::createBody("raven_fly_0001", ravenGraphic_);
    raven_->setPosition({180, 360});
    legsImage_ = image("legs", 0, 0);
    legsImage_->setVisible(false);
    legs_ = PhysicsData::createBody("legs", legsImage_);
    legs_->setPosition({165, 396});

    // Back to front.
    bg_ = std::make_shared<GameBackground>(data_, app_.random());
    // Children draw in the order they are added, so moving an addChild call changes what covers
    // what.
    addChild(bg_);
    excessParticle_ = std::make_shared<engine::ParticleSystem>(Assets::getParticleConfig("ExcessParticle"),
                                                               Assets::particleTexture());
    excessParticle_->setTouchable(false);
    app_.animationClock().add(excessParticle_);
    addChild(excessParticle_);
    // The obstacle container is the first child of the object container, so anything appended
    // directly to the latter draws in front of the obstacles.
    objectContainer_ = std::make_shared<engine::DisplayObjectContainer>();
    obstacleContainer_ = std::make_shared<engine::DisplayObjectContainer>();
    objectContainer_->addChild(obstacleContainer_);
    addChild(objectContainer_);
    // The spawner needs both containers before newObjects first runs it.
    spawner_.setContainers(objectContainer_, obstacleContainer_);
    // The front ground belongs to bg_ but is added separately, after the objects, so that they
    // pass behind it.
    addChild(bg_->frontGround());
    scoreLayer_ = std::make_shared<ScoreLayer>(context_);
    scoreLayer_->setY(-50);
    addChild(scoreLayer_);
    addChild(ravenGraphic_);
    addChild(legsImage_);

    // The wind gauge.
    auto windIndicator = image("blue/wind_indicator", 330, 710);
    auto windIndicator2 = image("blue/wind_indicator", 710, 710);
    // Mirrored about its own x, so this half of the gauge extends to the left from 710.
    windIndicator2->setScaleX(-1);
    auto windMaskLeft = image("blue/wind_mask", 332, 703);
    auto windMaskRight = image("blue/wind_mask", 0, 703);
    // Moves the pivot to the right edge and shifts x by the same width, which leaves the picture
    // in place but makes a horizontal scale shrink it towards the right. With a width of 100,
    // pivot 100 and x 625 still cover 525 to 625; the left mask keeps its pivot and scales from
    // its left edge.
    windMaskRight->setPivotX(windMaskRight->texture().width());
    windMaskRight->setX(525 + windMaskRight->texture().width());
    auto windFrame = image("blue/wind_frame", 325, 700);
    // The frame comes last so that it covers the edges of the indicators and masks. None of the
    // five takes touches, which therefore reach whatever lies beneath.
    for (const auto& w : {windIndicator, windIndicator2, windMaskLeft, windMaskRight, windFrame}) {
        w->setTouchable(false);
        addChild(w);
    }
    wind_.setGauge(windMaskLeft, windMaskRight);

    // Called at this point so that children it adds lie above the wind gauge and below the
    // overlays that follow.
    createUI();

    gameOver_ = std::make_shared<GameOver>(context_);
    // Covers a callback assigned before the panel existed; setShowHighScoreWait handles one
    // assigned later.
    if (showHighScoreWait_) gameOver_->setShowHighScoreWait(showHighScoreWait_);
    gameOver_->setName("Game Over");
    gameOver_->setVisible(false);
    addChild(gameOver_);

    introText_ = std::make_shared<engine::TextField>(600, 80, "START FLYING!", "MyFontName", 60, 0x000000);
    introText_->setX((1024 - 600) / 2.0);
    introText_->setY(169);
    introText_->setVisible(false);
    introText_->setTouchable(false);
    addChild(introText_);
    scoreToBeatText_ = std::make_shared<engine::TextField>(600, 65, "", "MyFontName", 40, 0x000000);
    scoreToBeatText_->setX(introText_->x());
    // The intro text ends at 169 + 80 = 249, which leaves a gap of 10 above this line.
    scoreToBeatText_->setY(259);
    scoreToBeatText_->setVisible(false);
    scoreToBeatText_->setTouchable(false);
    addChild(scoreToBeatText_);

    auto replay = image("replaytutorial", 0, 500);
    replay->setX((1024 - replay->width()) / 2);
    replay->setName("replay");
    replay->setVisible(false);
    replay_ = replay;
    addChild(replay_);
    auto skip = image("skipytutorial", 0, 550);
    skip->setX((1024 - skip->width()) / 2);
    skip->setName("skip");
    skip->setVisible(false);
    skip_ = skip;
    addChild(skip_);
    // Runs after replay_ and skip_ are assigned, since it attaches listeners to them.
    listenToTutorialButtons();

    // Added last, so the pause screen covers everything else, the game-over panel included.
    pauseScreen_ = std::make_shared<PauseScreen>(context_, settings_);
    pauseScreen_->setName("Pause Screen");
    addChild(pauseScreen_);
    // Set at the very end, so built() stays false if a missing texture throws on the way.
    built_ = true;
}

double InGame::now() const {
    return app_.clock().nowMs();
}

double InGame::groundSpeed() const {
    return bg_->speed();
}

// Distance scrolled in this frame. The frame factor is 1 at 33.32 ms, so a speed of 10 moves the
// world 10 in such a frame and 5 in one of 16.66 ms, which keeps the pace independent of the frame
// rate.
double InGame::scrollStep() const {
    return bg_->speed() * frameFactor();
}

void InGame::setGroundSpeed(double v) {
    bg_->setSpeed(v);
}

// While the tutorial is on, it replaces the random spawner. The game state is read after
// attemptFrame, which may change it, so true tells the flight step that the game is now in the
// TUTORIAL state.
bool InGame::newObjects() {
    if (data_.isTutOn) {
        tutorial_.attemptFrame(bg_->speed());
        return data_.gameState == GameConstants::TUTORIAL;
    }
    spawner_.initObject();
    return false;
}

void InGame::moveActors() {
    obstacles_.animateObstacle();
    cats_.animateCat();
}

// Energy is set to exactly 0 first. During the tutorial that is all that happens here; in a normal
// game energyExhausted then follows.
void InGame::energyRanOut() {
    ravenState_.setEnergy(0);
    if (!data_.isTutOn) energyExhausted();
}

// Buttons 4 and 5 change touchability together with the panel's visibility, so a hidden control
// cannot be pressed. createUI must have filled uiButtons_ first.
void InGame::setGroundControls(bool shown) {
    groundUI_->setVisible(shown);
    uiButtons_[4]->setTouchable(shown);
    uiButtons_[5]->setTouchable(shown);
}

std::uint32_t InGame::tutorialScenario() const {
    return tutorial_.scenario();
}

// May be called before or after drawGame: the callback is stored for the panel still to be built
// and, if one exists, handed on at once.
void InGame::setShowHighScoreWait(std::function<void()> fn) {
    showHighScoreWait_ = std::move(fn);
    if (gameOver_) gameOver_->setShowHighScoreWait(showHighScoreWait_);
}

}  // namespace nimbrel

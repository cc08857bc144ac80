/*
 * Plays the game unattended, through touches and keys sent to sink_ and the login dialog's own
 * methods. The app polls onTurn(), which decides at most once per frame interval: it ends a
 * pending tap, then looks at the message dialog, the login, the time limit and the current screen,
 * in that order. A tap spans two decisions, press and release. In a game, playGame() shows a pilot
 * the scene and sends the touches it answers with. stopAfterGame_ waits for the game under way to
 * end; finishing_ then drains the session's requests and exits.
 */
#include "src/headless/Autopilot.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

#include "src/Data.h"
#include "src/Game.h"
#include "src/GameConstants.h"
#include "src/GameContext.h"
#include "src/Lumora/Dialogs/LMDialogs.h"
#include "src/Lumora/LMSession.h"
#include "src/NimbrelMobile.h"
#include "src/PhysicsData.h"
#include "src/headless/BodyBox.h"
#include "src/layers/ScoreLayer.h"
#include "src/layers/TutLayer.h"
#include "src/layers/UILayer.h"
#include "src/screens/GameOver.h"
#include "src/screens/InGame.h"
#include "src/screens/OptionScreen.h"
#include "src/screens/PauseScreen.h"
#include "src/screens/TitleScreen.h"

namespace nimbrel {

namespace {

using GC = GameConstants;

constexpr double kLookMs = 400;       // how long a new screen is looked at before acting on it
constexpr double kActionGapMs = 900;  // time for a press to take effect before the next one
constexpr double kTryAgainGapMs = 1000;
// Idle decisions in a row, not milliseconds, before the run counts as drained.
constexpr int kDrainedTurns = 30;

std::string randomHex(int digits) {
    std::random_device device;
    std::ostringstream s;
    for (int i = 0; i < digits; ++i)
        s << std::hex << (device() & 0xf);
    return s.str();
}

// Keeps a message on one log line and its quotes distinct from those printed around it: a line
// break becomes a backslash and an n.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

engine::Point center(const engine::Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace

// The password decides: if it is unset or empty, a user name from the environment is ignored as
// well, and both are made up at random, the name as "autopilot-" and 8 hex digits.
AutopilotOptions AutopilotOptions::fromEnvironment() {
    AutopilotOptions o;
    const char* user = std::getenv("NIMBREL_AUTOPILOT_USER");
    const char* password = std::getenv("NIMBREL_AUTOPILOT_PASSWORD");
    if (password && *password) {
        o.userName = user && *user ? user : "autopilot";
        o.password = password;
    } else {
        o.userName = "autopilot-" + randomHex(8);
        o.password = randomHex(24);
    }
    const char* answer = std::getenv("NIMBREL_AUTOPILOT_ANSWER");
    o.backToMain = answer && std::string(answer) == "back-to-main";
    return o;
}

Autopilot::Autopilot(engine::Application& app, NimbrelMobile& mobile, Sink sink, AutopilotOptions options,
                     std::ostream& out)
    : app_(app),
      mobile_(mobile),
      data_(mobile.context().data()),
      sink_(std::move(sink)),
      options_(std::move(options)),
      out_(out) {
    if (options_.skill) human_.emplace(*options_.skill, options_.seed);
    // The poller captures this object's address, so the autopilot must stay alive and in place
    // while the app still polls.
    app_.addPoller([this] { onTurn(); });
}

// The second number in statm is the resident size in pages. With 4096-byte pages the factor is 4,
// so 2500 pages give 10000 kB. Returns 0 where the file cannot be read.
long Autopilot::residentMemoryKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void Autopilot::onTurn() {
    // The half millisecond of slack below admits a turn that comes slightly early; without it such
    // a turn would be lost and the decision would slip to a later one.
    const double now = app_.clock().nowMs();
    // One decision per frame interval, however often the loop turns.
    if (now - lastTurnMs_ < engine::Application::kFrameMs - 0.5) return;
    lastTurnMs_ = now;
    reportMinute(now);
    // The press went out in an earlier decision, so the game gets to see the finger down before it
    // lifts. The release uses the same coordinates, stage or output pixels, as the press.
    if (pendingRelease_) {
        pendingRelease_ = false;
        if (physicalPending_)
            sink_(engine::PlatformEvent::touch(0, engine::TouchPhase::Ended, pendingAt_));
        else
            touchStage(engine::TouchPhase::Ended, pendingAt_);
        return;
    }
    if (!LMDialogs::IsAttached()) return;
    if (handleMessage(now)) return;
    if (handleLogin(now)) return;
    // Game time: 2.5 minutes end at 150000 ms. Setting stopAfterGame_ makes this block run once.
    // With no game running the finish starts at once; otherwise handleScreens() starts it at game
    // over or back on the title.
    if (options_.minutes > 0 && now >= options_.minutes * 60000 && !stopAfterGame_) {
        stopAfterGame_ = true;
        if (!gameRunning_) finishing_ = true;
        // A playtest's player stops there: it leaves the game under way through the pause menu.
        if (gameRunning_ && options_.quitAtLimit && data_.currentScreen == GC::GAME_SCREEN &&
            mobile_.game().inGame()) {
            out_ << "autopilot: leaving game " << gamesStarted_ << " at the time limit" << std::endl;
            // The pilot may be holding a finger down. It is lifted first because the tap uses the
            // same touch id, 0.
            releaseFinger();
            givingUp_ = true;
            // Only opens the pause screen; givingUp_ makes the pause case of handleScreens()
            // choose the menu button there.
            tapStage(center(mobile_.game().inGame()->pauseScreen().pauseButton().bounds(nullptr)), now);
            return;
        }
    }
    if (finishing_) {
        handleFinish();
        return;
    }
    handleScreens(now);
}

void Autopilot::reportMinute(double nowMs) {
    // Cuts to whole minutes: 125000 ms is minute 2. If the clock jumps over several minutes, only
    // the newest is printed.
    const long minute = static_cast<long>(nowMs / 60000);
    if (minute <= lastMinute_) return;
    lastMinute_ = minute;
    out_ << "autopilot: minute " << minute << ": resident memory " << residentMemoryKb() << " kB"
         << std::endl;
}

// Returns true as long as the dialog is up, even when nothing is pressed, which keeps onTurn()
// from reaching the login and the screens behind it.
bool Autopilot::handleMessage(double nowMs) {
    auto& dialogs = LMDialogs::Impl();
    auto& message = dialogs.MessageDialog();
    if (!message.MC()->parent()) {
        if (messageShown_) {
            out_ << "autopilot: connection message closed after " << tryAgainPresses_
                 << " presses of Try Again" << std::endl;
            messageShown_ = false;
        }
        return false;
    }
    if (!messageShown_) {
        messageShown_ = true;
        tryAgainPresses_ = 0;
        // Counts the appearance as an action, so the first press also waits for kTryAgainGapMs.
        lastActionMs_ = nowMs;
        releaseFinger();
        out_ << "autopilot: connection message \"" << escaped(message.Message())
             << "\" (requests queued: " << (LMSession::GetSessionObject().HasQueuedRequests() ? "yes" : "no")
             << ")" << std::endl;
    }
    if (nowMs - lastActionMs_ < kTryAgainGapMs) return true;
    auto& tryAgain = message.tryAgainButton();
    auto& backToMain = message.backToMainButton();
    // A button is pressed only when it is enabled and has a handler. If no case fits, the dialog
    // is left alone until a later decision.
    if (options_.backToMain && backToMain.enabled() && message.hasBackToMainHandler()) {
        out_ << "autopilot: pressing Back to Main" << std::endl;
        tapPhysical(center(backToMain.bounds(nullptr)), nowMs);
    } else if (tryAgain.enabled() && message.hasTryAgainHandler()) {
        ++tryAgainPresses_;
        tapPhysical(center(tryAgain.bounds(nullptr)), nowMs);
    } else if (message.backToMainButton().enabled() && message.hasBackToMainHandler() &&
               !message.hasTryAgainHandler() && !tryAgain.enabled()) {
        // Logged out elsewhere: only Back to Main is offered.
        out_ << "autopilot: pressing Back to Main" << std::endl;
        tapPhysical(center(message.backToMainButton().bounds(nullptr)), nowMs);
    }
    return true;
}

// Returns true while the dialog is up, also when it only waits, so no screen is touched before the
// login is through.
bool Autopilot::handleLogin(double nowMs) {
    auto& login = LMDialogs::Impl().LoginDialog();
    const auto clip = login.MC();
    if (!clip->parent() || !clip->visible()) {
        loginAttempts_ = unreachableLogins_ = 0;  // logged in (or not asked yet)
        serverAwaySince_.reset();
        return false;
    }
    if (data_.loaderPercentage < 100 || !login.enabled()) return true;  // loading, or a login under way
    if (!ready("login", nowMs)) return true;
    // A login that found no server is tried again while the server is away: for a minute of game
    // time, and for at least half a minute of real time, since a stepped run's clock races ahead
    // while nothing is in flight and a server that restarts takes real seconds. One the server
    // refused counts.
    if (loginAttempts_ > 0 && login.errorText() == LMDlgLogin::EMPTY_BODY) {
        const auto now = std::chrono::steady_clock::now();
        if (!serverAwaySince_) serverAwaySince_ = now;
        if (unreachableLogins_ < 60 || now - *serverAwaySince_ < std::chrono::seconds(30)) {
            ++unreachableLogins_;
            // Cancels the increment below, so a free retry leaves the count as it was: 1 becomes
            // 0, then 1 again. Once 60 retries and 30 real seconds have both passed, attempts
            // count towards the three.
            --loginAttempts_;
        }
    }
    if (loginAttempts_ >= 3) {
        out_ << "autopilot: cannot log in as " << options_.userName << ": " << login.errorText() << std::endl;
        app_.exit(1);
        return true;
    }
    ++loginAttempts_;
    // Spaces the attempts: ready() holds the next one back for at least kActionGapMs.
    lastActionMs_ = nowMs;
    login.SetTexts(options_.userName, options_.password);
    login.ClickLoginButton(false);
    return true;
}

void Autopilot::handleFinish() {
    releaseFinger();
    // Drained: nothing queued and nothing in flight, for a while.
    const bool idle = !LMSession::GetSessionObject().HasQueuedRequests() && LMSession::CloseIdleConnections();
    // A single busy decision starts the count over. CloseIdleConnections() is called only when the
    // queue is empty, because the test stops at the first false.
    drainedTurns_ = idle ? drainedTurns_ + 1 : 0;
    if (drainedTurns_ < kDrainedTurns) return;
    out_ << "autopilot: done: " << gamesOver_ << " games, " << std::fixed << std::setprecision(1)
         << app_.clock().nowMs() / 60000 << " minutes of game time" << std::endl;
    app_.exit(0);
}

// True once the screen has been looked at for kLookMs and the last action is kActionGapMs old. A
// screen first asked about at 1000 ms, with the last press at 800, is ready at 1700. The look
// starts with the first call under a new name, so callers must use one name per screen and keep
// asking.
bool Autopilot::ready(const std::string& screen, double nowMs) {
    if (screen != screen_) {
        screen_ = screen;
        screenSinceMs_ = nowMs;
    }
    return nowMs - screenSinceMs_ >= kLookMs && nowMs - lastActionMs_ >= kActionGapMs;
}

void Autopilot::handleScreens(double nowMs) {
    if (!app_.displayListRunning()) return;
    Game& game = mobile_.game();
    InGame* inGame = game.inGame();
    switch (data_.currentScreen) {
        case GC::TITLE_SCREEN: {
            // A game still marked as running did not pass through the game over screen. It is
            // logged but not added to gamesOver_, so it does not count towards options_.games.
            if (gameRunning_) {
                out_ << "autopilot: game " << gamesStarted_ << " abandoned" << std::endl;
                gameRunning_ = false;
                if (stopAfterGame_) {
                    finishing_ = true;
                    return;
                }
            }
            TitleScreen* title = game.titleScreen();
            if (!title || !title->listening() || !ready("title", nowMs)) return;
            // The tutorial is for people; the autopilot switches it off in the options, unless a
            // human player is to play it.
            const bool tutorialOff = !data_.isTutOn || wantsTutorial();
            // With an unwanted tutorial the way leads through the options screen, which clears
            // isTutOn and comes back; the next look at the title then presses Play.
            auto& button = tutorialOff ? static_cast<engine::DisplayObject&>(title->playButton())
                                       : static_cast<engine::DisplayObject&>(title->optionsButton());
            tapStage(center(button.bounds(nullptr)), nowMs);
            return;
        }
        case GC::OPTIONS_SCREEN: {
            OptionScreen* options = game.optionScreen();
            if (!options || !ready("options", nowMs)) return;
            // The toggle is pressed until isTutOn reads false, and only then Back.
            auto& button = data_.isTutOn ? static_cast<engine::DisplayObject&>(options->tutorialToggle())
                                         : static_cast<engine::DisplayObject&>(options->backButton());
            tapStage(center(button.bounds(nullptr)), nowMs);
            return;
        }
        case GC::GAME_SCREEN:
            if (inGame) playGame(nowMs);
            return;
        case GC::GAME_OVER_SCREEN: {
            if (!inGame) return;
            releaseFinger();
            GameOver& panel = inGame->gameOver();
            // The screen number can change before the panel shows, so the score is read only once
            // both the panel and the game state agree.
            if (!panel.visibleWithAncestors() || data_.gameState != GC::OVER) return;
            // Clearing gameRunning_ makes each game count once, although this case runs again in
            // every decision until Restart takes effect.
            if (gameRunning_) {
                gameRunning_ = false;
                ++gamesOver_;
                out_ << "autopilot: game " << gamesOver_ << " over: score " << panel.score() << " x "
                     << inGame->scoreLayer().multiplier() << std::endl;
                if (options_.games > 0 && gamesOver_ >= options_.games) stopAfterGame_ = true;
                if (stopAfterGame_) {
                    finishing_ = true;
                    return;
                }
            }
            // A look at the score as it rolls up, then Restart.
            if (!ready("game over", nowMs) || (panel.rolling() && nowMs - screenSinceMs_ < 6000)) return;
            // A score that is still rolling delays this for 6 seconds at most, counted from the
            // first look at the panel.
            tapStage(center(panel.restartButton().bounds(nullptr)), nowMs);
            return;
        }
        case GC::PAUSE_SCREEN: {
            // Paused (the window lost the focus, say): play on; or, giving up on the tutorial,
            // back to the title.
            if (!inGame) return;
            releaseFinger();
            // Set by the tutorial or the time limit. It stays set until the menu button can be
            // pressed, so the game is not resumed by mistake; the title case then logs the game as
            // abandoned.
            if (givingUp_) {
                auto& menu = inGame->pauseScreen().menuButton();
                if (menu.visibleWithAncestors() && ready("pause", nowMs)) {
                    givingUp_ = false;
                    tapStage(center(menu.bounds(nullptr)), nowMs);
                }
                return;
            }
            auto& play = inGame->pauseScreen().playButton();
            if (play.visibleWithAncestors() && ready("pause", nowMs))
                tapStage(center(play.bounds(nullptr)), nowMs);
            return;
        }
        default:
            // Any other screen (about, credits, high scores): back to the title.
            if (!ready("other " + std::to_string(data_.currentScreen), nowMs)) return;
            lastActionMs_ = nowMs;
            sink_(engine::PlatformEvent::keyDown(engine::Key::Back));
            return;
    }
}

void Autopilot::playGame(double nowMs) {
    InGame& game = *mobile_.game().inGame();
    const std::uint32_t state = data_.gameState;
    // A restart does not pass through the title, so a new game is recognised here by its state
    // while none is marked as running. The pilots start it without memory of the last one.
    if ((state == GC::IDLE || state == GC::TUTORIAL) && !gameRunning_) {
        gameRunning_ = true;
        ++gamesStarted_;
        // Must come before tutorialTried_ is set, since wantsTutorial() is false from then on. The
        // result is kept for the whole game.
        tutorialGame_ = data_.isTutOn && wantsTutorial();
        if (tutorialGame_) tutorialTried_ = true;
        pilot_.reset();
        if (human_) human_->reset();
        out_ << "autopilot: game " << gamesStarted_ << " started" << std::endl;
    }
    // Turns false in mid-game when isTutOn is cleared; the same game then goes on under the normal
    // decide() below.
    const bool tutorial = data_.isTutOn && tutorialGame_;
    if (state == GC::TUTORIAL && !tutorial) {
        if (game.skipButton().visibleWithAncestors() && ready("tutorial", nowMs))
            tapStage(center(game.skipButton().bounds(nullptr)), nowMs);
        return;
    }
    PilotView view;
    view.gameState = state;
    view.raven = game.ravenBody().position();
    view.speed = game.scoreLayer().speed();
    view.speedY = game.speedY();
    view.energy = game.currEnergy();
    // At least 1, so that energy can be taken as a share of it.
    view.maxEnergy = std::max(1, data_.maxEnergy);
    view.canMate = game.canMate();
    view.mating = game.isMating();
    view.flightInputs = game.uiContainer().touchable();
    view.nowMs = nowMs;
    // Bodies without user data, without a graphic, or whose graphic is no LoggedActor are left
    // out, so a pilot does not learn of them.
    for (const auto& body : game.space().bodies()) {
        const BodyUserData* data = PhysicsData::userData(*body);
        if (!data || !data->graphic) continue;
        const auto* actor = dynamic_cast<const LoggedActor*>(data->graphic.get());
        if (!actor) continue;
        // A mate's frame is far wider than the bird drawn in its middle, whose outline its body
        // follows: the pilot sees the bird.
        const bool mate = actor->actorKind() == LoggedActor::Kind::Mate;
        view.actors.push_back({actor->actorKind(), actor->type(), actor->part(), actor->id(),
                               mate ? bodyBox(*body) : data->graphic->bounds(nullptr)});
    }
    if (tutorial) {
        playTutorialStep(game, view, nowMs);
        return;
    }
    for (const PilotTouch& t : human_ ? human_->decide(view) : pilot_.decide(view))
        touchStage(t.phase, t.stage);
}

// Reached only in a tutorial game, which needs human_ to exist, so it is used here without a test.
// Without a layer there is nothing to read and no touch is sent.
void Autopilot::playTutorialStep(InGame& game, PilotView& view, double nowMs) {
    const TutLayer* layer = game.tutLayer();
    if (!layer) return;
    TutorialSight sight;
    sight.step = layer->seqNo();
    sight.bubbleShown = layer->bubble().visibleWithAncestors();
    sight.bubble = layer->bubble().bounds(nullptr);
    // Counts the words between white space: "Tap to fly" adds 3.
    std::istringstream words(layer->text().text());
    for (std::string w; words >> w;)
        ++sight.words;
    sight.areaShown = layer->isReachArea();
    sight.area = layer->getReachAreaBounds();
    // Buttons 0 to 3 also need the container to be touchable; from 4 on, the button's own state is
    // enough.
    for (std::size_t i = 0; i < sight.lit.size(); ++i) {
        // A lit button shows its normal frame; a dimmed one cannot be used.
        sight.lit[i] =
            game.uiButton(static_cast<int>(i)).touchable() && (i >= 4 || game.uiContainer().touchable());
    }
    view.tutorial = sight;
    for (const PilotTouch& t : human_->decide(view))
        touchStage(t.phase, t.stage);
    // Waits until the human mode has no finger down, since the pause tap would otherwise press
    // touch 0 a second time. givingUp_ then keeps this from firing again.
    if (human_->gaveUp() && !givingUp_ && !human_->pressing() && ready("tutorial", nowMs)) {
        // Tried too often: the player leaves this game.
        out_ << "autopilot: gave up the tutorial at step " << sight.step << std::endl;
        givingUp_ = true;
        tapStage(center(game.pauseScreen().pauseButton().bounds(nullptr)), nowMs);
    }
}

// At most one game per run is played with its tutorial, and only by the human mode.
bool Autopilot::wantsTutorial() const {
    return human_ && options_.playTutorial && !tutorialTried_;
}

// The active pilot knows what it holds down and supplies the touches to end; with nothing held,
// callers may still call this in every decision.
void Autopilot::releaseFinger() {
    for (auto touch : human_ ? human_->release() : pilot_.release())
        touchStage(touch.phase, touch.stage);
}

// Sends the press only. onTurn() sends the release in its next decision, before anything else is
// decided, so two taps cannot overlap.
void Autopilot::tapStage(engine::Point stage, double nowMs) {
    lastActionMs_ = nowMs;
    touchStage(engine::TouchPhase::Began, stage);
    pendingRelease_ = true;
    physicalPending_ = false;
    pendingAt_ = stage;
}

// For the message dialog, whose bounds are in output pixels; scaling them as stage points would
// miss the buttons.
void Autopilot::tapPhysical(engine::Point physical, double nowMs) {
    lastActionMs_ = nowMs;
    sink_(engine::PlatformEvent::touch(0, engine::TouchPhase::Began, physical));
    pendingRelease_ = true;
    physicalPending_ = true;
    pendingAt_ = physical;
}

void Autopilot::touchStage(engine::TouchPhase phase, engine::Point stage) {
    // Read for each touch, so a changed output size is followed. On a surface twice the stage's
    // size, stage point (100, 50) is sent as (200, 100).
    const engine::PixelSize surface = app_.platform().renderer().outputSize();
    const engine::Point physical{stage.x * surface.width / engine::Stage::kWidth,
                                 stage.y * surface.height / engine::Stage::kHeight};
    sink_(engine::PlatformEvent::touch(0, phase, physical));
}

}  // namespace nimbrel

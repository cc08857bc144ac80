#pragma once
// The autopilot: plays the game as a player would, through the same input a player gives. It
// looks at what the game shows each frame and answers with touches (and, for the login dialog,
// the name and password): it logs in, switches the tutorial off in the options (unless its
// human mode is to play the first game's tutorial), presses Play,
// flies games with AutopilotPilot, presses Restart on the game-over panel, and presses
// "Try Again" while the connection message is up.
//
// It writes one line per notable moment to `out`, each beginning "autopilot: ":
//   autopilot: game 2 started
//   autopilot: game 2 over: score 118 x 1
//   autopilot: minute 3: resident memory 81234 kB
//   autopilot: connection message "Please check ..." (requests queued: yes)
//   autopilot: connection message closed after 4 presses of Try Again
//   autopilot: done: 3 games, 7.2 minutes of game time
// With a limit of games or minutes it finishes the game in progress, waits until every queued
// record has been sent, and ends the application with status 0.

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "engine/app/Application.h"
#include "engine/app/PlatformEvent.h"
#include "src/headless/AutopilotPilot.h"
#include "src/headless/HumanPlayer.h"

namespace nimbrel {

class Data;

class NimbrelMobile;
class InGame;

struct AutopilotOptions {
    int games = 0;       // stop after this many games; 0: no limit
    double minutes = 0;  // stop after the game in progress once this much game time has passed; 0: none
    std::string userName;
    std::string password;
    // How a connection message is answered: Try Again (once a second, until it works), or
    // Back to Main and a new login, which abandons the game under way.
    bool backToMain = false;
    // The human mode: a player of this skill flies the games (HumanPlayer), its choices drawn
    // from a source seeded with `seed`. Without it, the autopilot's own careful pilot flies.
    std::optional<Skill> skill;
    std::uint64_t seed = 1;
    // With a skill: the first game's tutorial is played as a new player plays it (read, dismiss,
    // try, try again), instead of being switched off; a player who gives up on a step leaves
    // that game through the pause menu and switches the tutorial off for the next.
    bool playTutorial = false;
    // At the time limit (`minutes`) the game under way is left through the pause menu instead
    // of being played to its end.
    bool quitAtLimit = false;
    // NIMBREL_AUTOPILOT_USER and NIMBREL_AUTOPILOT_PASSWORD; without a password, a new
    // random name and password (a fresh player on a server that enrols new players).
    // NIMBREL_AUTOPILOT_ANSWER=back-to-main answers connection messages with Back to Main.
    static AutopilotOptions fromEnvironment();
};

class Autopilot {
  public:
    using Sink = std::function<void(const engine::PlatformEvent&)>;

    // Registers itself as a poller of `app`; `sink` delivers its input to the platform.
    Autopilot(engine::Application& app, NimbrelMobile& mobile, Sink sink, AutopilotOptions options,
              std::ostream& out);

    int gamesStarted() const { return gamesStarted_; }
    int gamesOver() const { return gamesOver_; }
    const AutopilotPilot& pilot() const { return human_ ? human_->pilot() : pilot_; }

    // Resident memory of this process in kB (0 where it cannot be read).
    static long residentMemoryKb();

  private:
    void onTurn();
    void reportMinute(double nowMs);
    bool handleMessage(double nowMs);
    bool handleLogin(double nowMs);
    void handleFinish();
    void handleScreens(double nowMs);
    void playGame(double nowMs);
    void releaseFinger();
    // Touches a stage point (press now, release on the next frame).
    void tapStage(engine::Point stage, double nowMs);
    void tapPhysical(engine::Point physical, double nowMs);
    void touchStage(engine::TouchPhase phase, engine::Point stage);
    // Screen actions wait until the screen has been shown for a moment and the last action
    // has had time to take effect.
    bool ready(const std::string& screen, double nowMs);
    void playTutorialStep(InGame& game, PilotView& view, double nowMs);
    bool wantsTutorial() const;

    engine::Application& app_;
    NimbrelMobile& mobile_;
    const Data& data_;  // the game's, which it watches
    Sink sink_;
    AutopilotOptions options_;
    std::ostream& out_;
    AutopilotPilot pilot_;
    std::optional<HumanPlayer> human_;

    double lastTurnMs_ = -1;
    long lastMinute_ = 0;
    std::string screen_;
    double screenSinceMs_ = 0, lastActionMs_ = -1e9;
    bool pendingRelease_ = false;
    engine::Point pendingAt_;
    bool physicalPending_ = false;
    bool gameRunning_ = false;
    int gamesStarted_ = 0, gamesOver_ = 0;
    bool stopAfterGame_ = false, finishing_ = false;
    int drainedTurns_ = 0;
    bool messageShown_ = false;
    int tryAgainPresses_ = 0;
    int loginAttempts_ = 0;
    int unreachableLogins_ = 0;  // logins that found no server: they do not count as refusals
    // Real time when a login first found no server, while no login has got through since.
    std::optional<std::chrono::steady_clock::time_point> serverAwaySince_;
    bool tutorialTried_ = false;  // the tutorial has been played (or given up) once
    bool givingUp_ = false;       // leaving a tutorial game through the pause menu
    bool tutorialGame_ = false;   // the game under way is that tutorial
};

}  // namespace nimbrel

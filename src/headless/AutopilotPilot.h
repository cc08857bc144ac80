#pragma once
// The autopilot's hands on the gameplay screen: from what the screen shows of the raven and the
// world each frame, the touches a player would make. It keeps the raven at a cruising height
// and speed, gliding level between flaps,
// climbs over obstacles and cats ahead, comes down to food and mates on the ground (braking
// with a stall so the landing is soft), walks to food a little ahead, rests and eats there,
// and takes off again when it is fed, when nothing is left to eat or when a cat comes near.
//
// Touches are in stage points and follow how the controls read the play area: right of the
// raven and high above it is the ascent input, at its height the level input, left of it the
// stall input; on the ground low to the right walks right, high to the right takes off.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/display/Touch.h"
#include "src/Logger.h"

namespace nimbrel {

// One actor as the pilot sees it: what it is and where its graphic lies on the stage.
struct PilotActor {
    LoggedActor::Kind kind = LoggedActor::Kind::Obstacle;
    std::int32_t type = 0;
    std::string part;     // "landing" for a landing surface
    std::int32_t id = 0;  // instance number: the parts of one obstacle share type and id
    engine::Rect box;     // stage points
};

// What a tutorial step shows: its bubble (with how many words its text has), its target box
// and which of the six inputs are lit (index 0 = input "1", the stall, ... 5 = ground right).
struct TutorialSight {
    std::uint32_t step = 0;
    bool bubbleShown = false;
    engine::Rect bubble;
    int words = 0;
    bool areaShown = false;
    engine::Rect area;  // stage points, scrolled with the ground
    std::array<bool, 6> lit{};
};

// What the pilot reads of the gameplay screen in one frame.
struct PilotView {
    std::uint32_t gameState = 0;  // GameConstants::IDLE, GROUND, FLYING, ...
    engine::Point raven;          // the raven body's position
    double speed = 0;             // horizontal speed, 0 to Data::maxSpeed
    double speedY = 0;            // vertical speed, positive upwards
    std::int32_t energy = 0;
    std::int32_t maxEnergy = 1;
    bool canMate = true;
    bool mating = false;       // the raven and a mate are mating (both animate)
    bool flightInputs = true;  // false while the raven is inside an obstacle: flight inputs are refused
    double nowMs = 0;          // the game clock
    std::vector<PilotActor> actors;
    std::optional<TutorialSight> tutorial;  // the guided tutorial is on
};

// How a pilot flies: the heights, speeds and margins it keeps and what it goes for. The defaults
// are the autopilot's own careful style; the human modes give each skill its habits.
struct PilotHabits {
    double cruiseY = 330;           // the height it keeps (stage points; the ground is lower)
    double tapMs = 30;              // how long a tap holds the finger down (a glide is longer)
    double flapGapMs = 220;         // the shortest pause between two flaps
    double heightSlack = 30;        // below the target height by more than this: flap
    double cruiseSpeedLow = 5000;   // below this a flap is due
    double cruiseSpeedHigh = 8000;  // above this, flaps climb and glides brake gently
    double softLanding = 3500;      // brakes below this before touching down; 0: never brakes
    double obstacleMargin = 90;     // clearance kept above an obstacle ahead
    double lookAhead = 1;           // share of the usual distance ahead that it watches
    double anticipationMs = 400;    // how far ahead it judges where its climb or sink takes it
    bool glides = true;             // holds level glides between flaps
    bool ridesThermals = true;
    bool seeksMates = true;
    // Climbing, a flap is made only once the climb has slowed below this vertical speed (as the
    // pilot judges it): a flap while the raven rises faster than the game's top climb rate
    // (140) only sets the climb back to that rate. 0: it flaps whenever it is low.
    double climbTapSpeedY = 0;
    // Reads a mate landing ahead by time: it brakes only as much as the coast to the board leaves
    // too fast, keeps its height until its legs are over the board, and passes a board it
    // reaches too fast or too low. Without it, it brakes as soon as it sees the mate.
    bool timesMateLanding = false;
    // Keeps off what it has just hit: it does not flap into an obstacle's face right ahead (a
    // flap there drives it back in), it falls clear.
    bool keepsClear = false;
    // Keeps a mate as its goal while the raven is over the mate's board, even once it has flown
    // past the mate: it lands on the board and walks back, instead of climbing off it.
    bool staysOverMateBoard = false;
    double mateEnergy = 0.4;  // share of the bar above which a mate is worth its cost (8 %)
    double hungry = 0.75;     // share of the bar below which food is wanted
    double fed = 0.95;        // share of the bar at which it stops eating
};

struct PilotTouch {
    engine::TouchPhase phase = engine::TouchPhase::Began;
    engine::Point stage;
};

class AutopilotPilot {
  public:
    explicit AutopilotPilot(PilotHabits habits = {}) : habits_(habits) {}
    const PilotHabits& habits() const { return habits_; }
    // The touches to make before the coming frame (none, a press, a release, or both).
    std::vector<PilotTouch> decide(const PilotView& view);
    // A finger is down.
    bool pressing() const { return pressing_; }
    // What the pilot is doing, in a word or two ("cruise", "climb over", "land", "brake",
    // "walk", "rest", "take off", ...): for the log and the tests.
    const std::string& intent() const { return intent_; }
    // Lifts any finger that is down (the game left the screen or ended).
    std::vector<PilotTouch> release();
    // Forgets the game in progress (a new game starts).
    void reset();

    // The height the raven should fly at now, with the intent that chose it; without
    // `mayLand`, food and mates on the ground are not landed for.
    struct Plan {
        double targetY = 0;
        bool landing = false;
        std::string intent;
        double surfaceDx = 0;  // a raised landing: how far ahead the surface begins
    };
    static Plan plan(const PilotView& view, bool mayLand = true, const PilotHabits& habits = {});
    // Landing, or on the way down to a raised surface ahead.
    static bool comingDown(const Plan& p) { return p.landing || p.intent == "land by mate"; }

  private:
    std::vector<PilotTouch> fly(const PilotView& v);
    std::vector<PilotTouch> walkOrRest(const PilotView& v);
    // A press now, released after `holdMs` at the latest.
    std::vector<PilotTouch> press(const PilotView& v, engine::Point at, double holdMs, std::string intent);
    double predictedY(const PilotView& v) const;
    Plan planNow(const PilotView& v) const { return plan(v, mayLand(v), habits_); }
    bool glideMustEnd(const PilotView& v) const;
    static bool reachedWalkGoal(const PilotView& v);
    // An obstacle's face is right ahead and the raven is below its top.
    static bool facingObstacle(const PilotView& v);
    bool mayLand(const PilotView& v) const { return v.nowMs >= noLandingUntilMs_; }

    // What a press is for: a tap (a flap, a take-off), a level glide held until the raven
    // needs height or speed, a stall held as a brake until slow enough to land, or a walk
    // held until food or a mate is under the raven.
    enum class Hold { Tap, Glide, Brake, Walk };
    PilotHabits habits_;
    bool pressing_ = false;
    Hold hold_ = Hold::Tap;
    std::uint32_t pressState_ = 0;
    engine::Point pressAt_;
    double releaseAtMs_ = 0;
    double pressStartMs_ = 0;
    double lastFlapMs_ = -1e9;
    double stateSinceMs_ = 0;
    std::uint32_t lastState_ = 0;
    std::int32_t lastEnergy_ = 0;
    double lastFedMs_ = 0;
    double noLandingUntilMs_ = 0;
    double foodHereSinceMs_ = -1;
    bool glideAscent_ = false;
    bool glideToBoard_ = false;  // the glide carries the raven in to a mate's board
    bool walkOutRight_ = false;
    std::string intent_ = "wait";
};

}  // namespace nimbrel

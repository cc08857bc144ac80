#include "src/headless/AutopilotPilot.h"

#include <algorithm>
#include <cmath>

#include "src/GameConstants.h"

namespace nimbrel {

namespace {

using GC = GameConstants;
using Kind = LoggedActor::Kind;

constexpr double kGround = GC::GROUND_LEVEL;
constexpr double kStillPressMs = 1100;  // a take-off press held still longer does nothing
// A landing at the landing speed (5000) or faster passes through the surface: a mate's board is
// landed on below this, with a margin for how roughly the scrolling shows the speed.
constexpr double kLandableSpeed = 4700;
// Without flaps the air takes about this much speed a second (level friction).
constexpr double kCoastLossPerS = 900;
// A stall or ascent tap pitches the raven nose up, and pitched its tail hangs below its legs;
// it takes about this long to level out again, so no such tap comes this close before a board.
constexpr double kLevelBeforeBoardS = 0.7;

double centerX(const engine::Rect& r) {
    return r.x + r.width / 2;
}
double centerY(const engine::Rect& r) {
    return r.y + r.height / 2;
}
bool onGround(const PilotActor& a) {
    return a.box.bottom() > kGround - 80;
}
// Keeps a touch on the stage and inside the play area, where its position picks the input.
engine::Point inPlayArea(double x, double y) {
    return {std::clamp(x, 140.0, 880.0), std::clamp(y, 2.0, 660.0)};
}

// The raven's legs (about 15 points behind its body) are over the landing surface the mate
// stands on, with room to come down before its end, and above its top.
bool overBoardOf(const PilotView& v, const PilotActor& mate) {
    const double legs = v.raven.x - 15;
    for (const PilotActor& a : v.actors)
        if (a.kind == Kind::Obstacle && a.part == "landing" && a.box.left() < mate.box.right() &&
            a.box.right() > mate.box.left() && a.box.left() < legs && a.box.right() > legs + 40 &&
            v.raven.y < a.box.top())
            return true;
    return false;
}

}  // namespace

AutopilotPilot::Plan AutopilotPilot::plan(const PilotView& v, bool mayLand, const PilotHabits& h) {
    const double rx = v.raven.x;
    // How far ahead matters: about two seconds of flight at the current speed (a climb of a
    // couple of hundred points takes that long).
    const double ahead = (250 + v.speed * 0.05) * h.lookAhead;
    const bool hungry = v.energy < h.hungry * v.maxEnergy;
    const bool fitToMate = h.seeksMates && v.canMate && v.energy > h.mateEnergy * v.maxEnergy;

    // The goal: the nearest wanted thing ahead, food when hungry, a mate when there is energy
    // to spare for mating.
    const PilotActor* goal = nullptr;
    for (const PilotActor& a : v.actors) {
        const bool wanted = (a.kind == Kind::Food && hungry) || (a.kind == Kind::Mate && fitToMate);
        const double dx = a.box.left() - rx;
        // A mate stays the goal until it is behind the raven (coming down beside it, the raven
        // is already over it), and while the raven is still over its board: it lands there and
        // walks back to the mate.
        const bool overItsBoard = a.kind == Kind::Mate && h.staysOverMateBoard && overBoardOf(v, a);
        const double nearest = a.kind == Kind::Mate ? -60 : 40;
        if (wanted && (dx > nearest || overItsBoard) && dx < 700 &&
            (!goal || a.box.left() < goal->box.left()))
            goal = &a;
    }
    // A mate waits on a landing surface (a billboard's top): land on that surface.
    const PilotActor* surface = nullptr;
    if (goal && goal->kind == Kind::Mate)
        for (const PilotActor& a : v.actors)
            if (a.kind == Kind::Obstacle && a.part == "landing" && a.box.left() < goal->box.right() &&
                a.box.right() > goal->box.left() && a.box.top() >= goal->box.top() - 40)
                surface = &a;

    // Food on the ground is landed for when the fall from here ends about at it: the world
    // scrolls speed / 1000 points per half frame while gravity takes the raven down
    // (0.0225 n² points in n frames); nearer, it is too late; further, not yet.
    bool inReach = false;
    if (goal && onGround(*goal) && !surface) {
        const double frames = std::sqrt(std::max(0.0, kGround - v.raven.y) / 0.0225);
        const double landingSpeed = h.softLanding > 0 ? std::min(v.speed, h.softLanding) : v.speed;
        const double drift = landingSpeed / 1000 * 0.5 * frames;
        const double dx = goal->box.left() - rx;
        inReach = dx > drift - 60 && dx < drift + 160;
    }
    Plan p{h.cruiseY, false, "cruise"};
    if (goal && mayLand && surface) {
        // The legs (about 36 points below the body) come down onto the surface's top.
        // Until the surface is under the legs it stays well above the top (sinking onto it
        // from ahead would hit the board's face); over it, it comes down.
        p.surfaceDx = surface->box.left() - (rx - 15);
        const bool over = p.surfaceDx <= 0;
        p.targetY = surface->box.top() - (over ? 30 : 80);
        p.landing = over;
        p.intent = "land by mate";
        // A landing that cannot work is given up for a climb over the board: over it too fast
        // (the legs would pass through the top), or near it too fast to brake in time (a stall
        // tap there would pitch its tail into the board).
        const double secondsToBoard = std::max(0.0, p.surfaceDx) / std::max(300.0, v.speed * 0.03);
        const bool tooFast = over ? v.speed > kLandableSpeed
                                  : secondsToBoard < kLevelBeforeBoardS &&
                                        v.speed - kCoastLossPerS * secondsToBoard > kLandableSpeed;
        if (h.timesMateLanding && tooFast) {
            surface = nullptr;
            p = {h.cruiseY, false, "pass mate"};
        }
    } else if (goal && mayLand && onGround(*goal) && inReach) {
        p = {kGround, true, goal->kind == Kind::Food ? "land for food" : "land by mate"};
    } else if (goal && goal->kind == Kind::Food && !onGround(*goal)) {
        p = {centerY(goal->box), false, "catch food"};
    } else if (h.ridesThermals) {
        for (const PilotActor& a : v.actors)
            if (a.kind == Kind::Thermal && a.box.right() > rx && a.box.left() < rx + 500) {
                p = {std::clamp(centerY(a.box), 200.0, 520.0), false, "ride thermal"};
                break;
            }
    }

    // Above everything in the way: obstacles (but not the one landed on) and, well above,
    // cats.
    double ceiling = kGround + 20;
    for (const PilotActor& a : v.actors) {
        const bool inTheWay = a.box.right() > rx - 40 && a.box.left() < rx + ahead;
        // The obstacle landed on counts only while the raven is below its top: it comes down
        // onto a surface from above, never into its side (a pilot that settles on a mate's board
        // it is over counts it only once below the top itself).
        const double clearOfTop = h.staysOverMateBoard && p.surfaceDx <= 0 ? 0 : 20;
        const bool landingOnIt = surface && a.type == surface->type && a.id == surface->id &&
                                 v.raven.y < surface->box.top() - clearOfTop;
        if (a.kind == Kind::Obstacle && inTheWay && !landingOnIt)
            ceiling = std::min(ceiling, a.box.top() - h.obstacleMargin);
        if (a.kind == Kind::Cat && a.box.right() > rx - 200 && a.box.left() < rx + ahead + 300)
            ceiling = std::min(ceiling, a.box.top() - 250);
    }
    if (p.targetY > ceiling) {
        p.targetY = ceiling;
        p.landing = false;
        p.intent = "climb over";
    }
    p.targetY = std::clamp(p.targetY, 170.0, kGround);
    return p;
}

std::vector<PilotTouch> AutopilotPilot::decide(const PilotView& v) {
    if (v.gameState != lastState_) {
        lastState_ = v.gameState;
        stateSinceMs_ = v.nowMs;
        lastFedMs_ = v.nowMs;
    }
    if (v.energy > lastEnergy_) lastFedMs_ = v.nowMs;
    lastEnergy_ = v.energy;

    if (pressing_) {
        // A press made for one state ends when the state changes (landed, took off, game over).
        // A flight input lifted on the ground takes off again, unless it was held still for
        // over a second: so a press that landed stays down that long.
        if (v.gameState != pressState_) {
            const bool landed = pressState_ == GC::FLYING && v.gameState == GC::GROUND;
            if (landed && v.nowMs - pressStartMs_ < kStillPressMs) return {};
            return release();
        }
        if (hold_ == Hold::Brake && (v.speed < habits_.softLanding * 0.8 || !comingDown(planNow(v))))
            return release();
        if (hold_ == Hold::Glide && glideMustEnd(v)) return release();
        if (hold_ == Hold::Walk && (intent_ == "walk out" ? v.flightInputs : reachedWalkGoal(v)))
            return release();
        if (v.nowMs >= releaseAtMs_) return release();
        return {};
    }
    switch (v.gameState) {
        case GC::IDLE:
            // A moment to look, then the first tap takes off.
            if (v.nowMs - stateSinceMs_ < 500) return {};
            return press(v, inPlayArea(v.raven.x + 250, v.raven.y - 150), habits_.tapMs, "take off");
        case GC::FLYING:
            return fly(v);
        case GC::GROUND:
            return walkOrRest(v);
        default:
            intent_ = "wait";
            return {};
    }
}

double AutopilotPilot::predictedY(const PilotView& v) const {
    // Where the raven will be in a moment if nothing changes: speedY / 50 points per unit of
    // frame factor (about 0.5 a frame).
    const double frames = habits_.anticipationMs / (1000.0 / 60);
    return v.raven.y - v.speedY / 50 * 0.5 * frames;
}

bool AutopilotPilot::glideMustEnd(const PilotView& v) const {
    const PilotHabits& h = habits_;
    const Plan p = planNow(v);
    // Gliding in to a mate's board: until the legs are over it, or the glide sinks too low.
    if (glideToBoard_)
        return p.landing || p.intent != "land by mate" || predictedY(v) > p.targetY + h.heightSlack + 10;
    // An ascent glide brakes gently while it keeps the height; a level glide keeps the speed.
    const bool wrongPitch =
        glideAscent_ ? v.speed < h.cruiseSpeedHigh - 1500 : v.speed > h.cruiseSpeedHigh + 1500;
    return p.landing || predictedY(v) > p.targetY + h.heightSlack || v.speed < h.cruiseSpeedLow || wrongPitch;
}

std::vector<PilotTouch> AutopilotPilot::fly(const PilotView& v) {
    const PilotHabits& h = habits_;
    const Plan p = planNow(v);
    intent_ = p.intent;
    const double rx = v.raven.x, ry = v.raven.y;
    // Coming down to land: a stall held as a brake keeps the landing soft (a landing above
    // the landing speed is a crash that costs energy).
    const bool nearSurface = p.targetY >= kGround - 1 || (ry < p.targetY + 10 && p.surfaceDx < 300);
    if (p.intent == "land by mate" && !p.landing && h.timesMateLanding) {
        // On the way to a mate's board, read by the time left until the legs are over it: the
        // coast there takes about 900 of speed a second. Brake with stall taps only as much as
        // the coast leaves too fast, flap when it would arrive too slow to hold its height, and
        // keep above the board until the legs are over it.
        // Near the board it holds its height with level taps only (see kLevelBeforeBoardS).
        if (v.nowMs - lastFlapMs_ < h.flapGapMs) return {};
        const double pointsPerS = std::max(300.0, v.speed * 0.03);
        const double secondsToBoard = std::max(0.0, p.surfaceDx) / pointsPerS;
        const double arrival = v.speed - kCoastLossPerS * secondsToBoard;
        const bool near = secondsToBoard < kLevelBeforeBoardS;
        if (predictedY(v) > p.targetY + h.heightSlack) {
            if (h.climbTapSpeedY > 0 && v.speedY > h.climbTapSpeedY) return {};
            lastFlapMs_ = v.nowMs;
            const bool ascent = !near && v.speed > 1500;
            return press(v, inPlayArea(rx + 250, ry - (ascent ? 160 : 0)), h.tapMs, "land by mate, flap");
        }
        if (near) {
            // The last stretch in a level glide (the wings spread slow the sink to a third, and
            // the pitch stays level), let go once the legs are over the board.
            if (!h.glides) return {};
            auto touches = press(v, inPlayArea(rx + 250, ry), 10000, "land by mate, glide in");
            hold_ = Hold::Glide;
            glideAscent_ = false;
            glideToBoard_ = true;
            return touches;
        }
        if (arrival > kLandableSpeed - 400 && v.speed > 3300) {
            lastFlapMs_ = v.nowMs;
            return press(v, inPlayArea(rx - 40, ry), h.tapMs, "land by mate, brake");
        }
        if (arrival < 2800) {
            lastFlapMs_ = v.nowMs;
            return press(v, inPlayArea(rx + 250, ry), h.tapMs, "land by mate, speed up");
        }
        return {};
    }
    if (p.intent == "land by mate" && !p.landing) {
        // On the way to a raised surface: slow enough to land by the time it is underfoot, with
        // stall taps (they brake and lift; a held stall would sink into the board), and above it.
        if (v.nowMs - lastFlapMs_ < h.flapGapMs) return {};
        // A stall tap takes off about 1000 of speed while the pitch holds: brake only well
        // above the landing speed, or the raven comes in too slow to hold its height.
        const bool low = predictedY(v) > p.targetY + h.heightSlack;
        if (h.softLanding > 0 && v.speed > h.softLanding + 800 && !low) {
            lastFlapMs_ = v.nowMs;
            return press(v, inPlayArea(rx - 40, ry), h.tapMs, "land by mate, brake");
        }
        if (!low) return {};
        lastFlapMs_ = v.nowMs;
        return press(v, inPlayArea(rx + 250, ry - (v.speed > 1500 ? 160 : 0)), h.tapMs, "land by mate, flap");
    }
    // Over a mate's board, a pilot that times its landing is slow enough already, and a held
    // stall would tip its tail into the board.
    const bool settlingOnBoard = h.timesMateLanding && p.landing && p.targetY < kGround - 1;
    if (comingDown(p) && h.softLanding > 0 && v.speed > h.softLanding && nearSurface && !settlingOnBoard) {
        auto touches = press(v, inPlayArea(rx - 40, ry), 2500, "brake");
        hold_ = Hold::Brake;
        return touches;
    }
    if (h.keepsClear && facingObstacle(v)) {
        // Just below the top of what is right ahead (after a crash, or sunk in front of it): a
        // flap would drive the raven into its face again; it falls clear instead.
        intent_ = "fall clear";
        return {};
    }
    if (v.nowMs - lastFlapMs_ < h.flapGapMs) return {};
    // Settling onto a raised surface it is over, the raven is judged where it is, not where its
    // sink takes it: a flap as the legs touch down would land as a walk and break off the
    // mating that begins there.
    const bool settling = p.landing && p.targetY < kGround - 1;
    const bool tooLow = (settling ? ry : predictedY(v)) > p.targetY + h.heightSlack;
    const bool tooSlow = !comingDown(p) && v.speed < h.cruiseSpeedLow;
    const bool fastEnough = v.speed > h.cruiseSpeedHigh;
    if (tooLow || (tooSlow && !fastEnough)) {
        if (p.landing && p.targetY >= kGround - 1) return {};  // sink towards the ground
        // Still rising fast from the last flap: one more now would only cut the climb.
        if (h.climbTapSpeedY > 0 && v.speedY > h.climbTapSpeedY) return {};
        lastFlapMs_ = v.nowMs;
        // Fast already: a stall flap lifts and brakes (a crash costs half the speed). Far
        // below the target: an ascent flap (slow, a pilot that times its climb still climbs:
        // a level flap there adds speed towards what it must climb over). Otherwise a level
        // flap, which adds the most speed.
        if (fastEnough) return press(v, inPlayArea(rx - 40, ry), h.tapMs, p.intent + ", climb slowly");
        if (ry - p.targetY > 80 && (v.speed > 2000 || h.climbTapSpeedY > 0))
            return press(v, inPlayArea(rx + 250, ry - 160), h.tapMs, p.intent + ", climb");
        return press(v, inPlayArea(rx + 250, ry), h.tapMs, p.intent + ", flap");
    }
    if (comingDown(p)) return {};  // sink towards the ground or the surface
    // Otherwise a glide: it costs little more than resting; level it sinks slowly, pitched up
    // it sheds speed (slower flight leaves more time to climb over what comes). It ends when
    // the raven needs height or speed.
    if (!h.glides || v.nowMs - lastFlapMs_ < 250) return {};
    const bool ascent = v.speed > h.cruiseSpeedHigh;
    auto touches = press(v, inPlayArea(rx + 250, ascent ? ry - 160 : ry), 10000, p.intent + ", glide");
    hold_ = Hold::Glide;
    glideAscent_ = ascent;
    glideToBoard_ = false;
    return touches;
}

bool AutopilotPilot::facingObstacle(const PilotView& v) {
    for (const PilotActor& a : v.actors)
        if (a.kind == Kind::Obstacle && a.part != "landing" && a.box.left() > v.raven.x - 45 &&
            a.box.left() < v.raven.x + 70 && v.raven.y > a.box.top() + 20)
            return true;
    return false;
}

bool AutopilotPilot::reachedWalkGoal(const PilotView& v) {
    // Under the raven's body: eating and mating start there once it stands still.
    for (const PilotActor& a : v.actors)
        if ((a.kind == Kind::Food || a.kind == Kind::Mate) && a.box.left() < v.raven.x + 25 &&
            a.box.right() > v.raven.x - 25)
            return true;
    return false;
}

std::vector<PilotTouch> AutopilotPilot::walkOrRest(const PilotView& v) {
    const double rx = v.raven.x, ry = v.raven.y;
    const double onGroundMs = v.nowMs - stateSinceMs_;
    const bool fed = v.energy >= habits_.fed * v.maxEnergy;
    const bool onGroundLevel = ry >= kGround - 1;  // not on a branch, roof or billboard
    const PilotActor* food = nullptr;
    const PilotActor* mate = nullptr;
    bool catNear = false, mateHere = false, foodHere = false;
    for (const PilotActor& a : v.actors) {
        const double dx = centerX(a.box) - rx;
        if (a.kind == Kind::Cat && std::abs(dx) < 450) catNear = true;
        const bool here = a.box.left() < rx + 25 && a.box.right() > rx - 25;
        if (a.kind == Kind::Mate) {
            if (here)
                mateHere = true;
            else if (std::abs(dx) < 200 && std::abs(a.box.bottom() - ry) < 80)
                mate = &a;  // further along the same surface, or a little behind
        }
        if (a.kind == Kind::Food && onGround(a) && onGroundLevel) {
            if (here)
                foodHere = true;
            else if (dx > 0 && dx < 160 && (!food || a.box.left() < food->box.left()))
                food = &a;
        }
    }
    const auto walk = [&](const char* why, bool left = false) {
        auto touches = press(v, inPlayArea(left ? rx - 60 : rx + 150, ry), 3000, why);
        hold_ = Hold::Walk;
        return touches;
    };
    const auto takeOff = [&](const char* why) {
        // Out of reach of what it left: climb away before looking for a landing again.
        noLandingUntilMs_ = v.nowMs + 4000;
        return press(v, inPlayArea(rx + 250, ry - 200), habits_.tapMs, why);
    };
    // Standing in an obstacle (a tree, a house) the flight inputs are refused: walk out first,
    // to the right and the left by turns (a trunk may block one side).
    if (!v.flightInputs) {
        walkOutRight_ = !walkOutRight_;
        auto touches = press(v, inPlayArea(walkOutRight_ ? rx + 150 : rx - 60, ry), 3000, "walk out");
        hold_ = Hold::Walk;
        return touches;
    }
    if (catNear) return takeOff("flee cat");
    if (onGroundMs > 15000) return takeOff("take off");
    const bool fitToMate = habits_.seeksMates && v.energy > habits_.mateEnergy * v.maxEnergy;
    if ((v.mating || mateHere) && onGroundMs < 8000) {
        intent_ = "mate";  // no finger down: mating starts once the raven stands still
        return {};
    }
    // Landed beside a mate: the game sets the raven down by it when mating starts, so a moment's
    // wait comes before walking to it (a walk would break the mating off).
    if (mate && fitToMate && onGroundMs < 8000) {
        if (onGroundMs < 700) {
            intent_ = "mate";
            return {};
        }
        return walk("walk to mate", centerX(mate->box) < rx);
    }
    // Eating starts once the raven stands still on food, and shows as rising energy; stay
    // while it rises and there is room for more.
    if (!foodHere)
        foodHereSinceMs_ = -1;
    else if (foodHereSinceMs_ < 0)
        foodHereSinceMs_ = v.nowMs;
    const bool waitingToEat = foodHere && v.nowMs - foodHereSinceMs_ < 1500;
    if (!fed && (waitingToEat || v.nowMs - lastFedMs_ < 400)) {
        intent_ = "eat";
        return {};
    }
    if (!fed && food) return walk("walk to food");
    if (onGroundMs < 600) {
        intent_ = "rest";
        return {};
    }
    return takeOff("take off");
}

std::vector<PilotTouch> AutopilotPilot::press(const PilotView& v, engine::Point at, double holdMs,
                                              std::string intent) {
    pressing_ = true;
    hold_ = Hold::Tap;
    pressState_ = v.gameState;
    pressStartMs_ = v.nowMs;
    pressAt_ = at;
    releaseAtMs_ = v.nowMs + holdMs;
    intent_ = std::move(intent);
    return {{engine::TouchPhase::Began, at}};
}

std::vector<PilotTouch> AutopilotPilot::release() {
    if (!pressing_) return {};
    pressing_ = false;
    hold_ = Hold::Tap;
    return {{engine::TouchPhase::Ended, pressAt_}};
}

void AutopilotPilot::reset() {
    pressing_ = false;
    hold_ = Hold::Tap;
    lastFlapMs_ = -1e9;
    lastState_ = 0;
    lastEnergy_ = 0;
    noLandingUntilMs_ = 0;
    foodHereSinceMs_ = -1;
    glideAscent_ = glideToBoard_ = false;
    intent_ = "wait";
}

}  // namespace nimbrel

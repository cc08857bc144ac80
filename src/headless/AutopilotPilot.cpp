#include "src/headless/AutopilotPilot.h"

#include <algorithm>
#include <cmath>

#include "src/GameConstants.h"

namespace nimbrel {

namespace {

using GC = GameConstants;
using Kind = LoggedActor::Kind;

constexpr double kCruiseY = 400;  // a comfortable height: room to climb and to sink
constexpr double kGround = GC::GROUND_LEVEL;
constexpr double kTapMs = 30;          // well inside the glide threshold: a flap, not a glide
constexpr double kFlapGapMs = 180;     // a player taps at most about five times a second
constexpr double kSoftLanding = 3500;  // brake below this before touching down (a crash is > 5000)
constexpr double kHungry = 0.75;       // share of the maximum energy below which food is wanted
constexpr double kFed = 0.95;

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

}  // namespace

AutopilotPilot::Plan AutopilotPilot::plan(const PilotView& v) {
    const double rx = v.raven.x;
    // How far ahead matters: about a second of flight at the current speed.
    const double ahead = 150 + v.speed * 0.03;
    const bool hungry = v.energy < kHungry * v.maxEnergy;
    Plan p{kCruiseY, false, "cruise"};
    double ceiling = kGround + 20;  // the lowest the raven may be: above everything in the way
    const PilotActor* goal = nullptr;
    for (const PilotActor& a : v.actors) {
        const bool inTheWay = a.box.right() > rx - 40 && a.box.left() < rx + ahead;
        if ((a.kind == Kind::Obstacle) && inTheWay) ceiling = std::min(ceiling, a.box.top() - 90);
        if (a.kind == Kind::Cat && a.box.right() > rx - 200 && a.box.left() < rx + ahead + 300)
            ceiling = std::min(ceiling, a.box.top() - 250);
        const bool wanted = (a.kind == Kind::Food && hungry) || (a.kind == Kind::Mate && v.canMate);
        const double dx = a.box.left() - rx;
        if (wanted && dx > 40 && dx < 700 && (!goal || a.box.left() < goal->box.left())) goal = &a;
    }
    if (goal) {
        if (onGround(*goal)) {
            p = {kGround, true, goal->kind == Kind::Food ? "land for food" : "land by mate"};
        } else {
            p = {centerY(goal->box), false, "catch food"};
        }
    } else {
        for (const PilotActor& a : v.actors)
            if (a.kind == Kind::Thermal && a.box.right() > rx && a.box.left() < rx + 500) {
                p = {std::clamp(centerY(a.box), 200.0, 520.0), false, "ride thermal"};
                break;
            }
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
        const bool slowEnough = braking_ && (v.speed < kSoftLanding * 0.8 || v.gameState != GC::FLYING);
        if (v.nowMs >= releaseAtMs_ || slowEnough) return release();
        return {};
    }
    switch (v.gameState) {
        case GC::IDLE:
            // A moment to look, then the first tap takes off.
            if (v.nowMs - stateSinceMs_ < 500) return {};
            return press(inPlayArea(v.raven.x + 250, v.raven.y - 150), v.nowMs, kTapMs, "take off");
        case GC::FLYING:
            return fly(v);
        case GC::GROUND:
            return walkOrRest(v);
        default:
            intent_ = "wait";
            return {};
    }
}

std::vector<PilotTouch> AutopilotPilot::fly(const PilotView& v) {
    const Plan p = plan(v);
    intent_ = p.intent;
    const double rx = v.raven.x, ry = v.raven.y;
    // Where the raven will be in about 0.4 s if nobody touches anything (speedY / 50 points per
    // half frame, 24 frames).
    const double predictedY = ry - v.speedY / 50 * 0.5 * 24;
    if (p.landing && ry > kGround - 170 && v.speed > kSoftLanding) {
        auto touches = press(inPlayArea(rx - 40, ry), v.nowMs, 1500, "brake");
        braking_ = true;
        return touches;
    }
    if (v.nowMs - lastFlapMs_ < kFlapGapMs) return {};
    const bool tooLow = predictedY > p.targetY + 15;
    const bool tooSlow = !p.landing && v.speed < 2500 && v.nowMs - lastFlapMs_ > 400;
    if (!tooLow && !tooSlow) return {};
    if (p.landing && !tooSlow && ry < kGround - 40) return {};  // let it sink
    lastFlapMs_ = v.nowMs;
    // Far below the target: climb; near it, or slow: a level flap adds more speed.
    if (ry - p.targetY > 80 && v.speed > 2000)
        return press(inPlayArea(rx + 250, ry - 160), v.nowMs, kTapMs, p.intent + ", climb");
    return press(inPlayArea(rx + 250, ry), v.nowMs, kTapMs, p.intent + ", flap");
}

std::vector<PilotTouch> AutopilotPilot::walkOrRest(const PilotView& v) {
    const double rx = v.raven.x, ry = v.raven.y;
    const double onGroundMs = v.nowMs - stateSinceMs_;
    const bool fed = v.energy >= kFed * v.maxEnergy;
    const PilotActor* food = nullptr;
    bool catNear = false, mateHere = false, foodHere = false;
    for (const PilotActor& a : v.actors) {
        const double dx = centerX(a.box) - rx;
        if (a.kind == Kind::Cat && std::abs(dx) < 450) catNear = true;
        const bool here = a.box.left() < rx + 50 && a.box.right() > rx - 50;
        if (a.kind == Kind::Mate && here) mateHere = true;
        if (a.kind == Kind::Food && onGround(a)) {
            if (here)
                foodHere = true;
            else if (dx > 0 && dx < 320 && (!food || a.box.left() < food->box.left()))
                food = &a;
        }
    }
    const auto takeOff = [&](const char* why) {
        return press(inPlayArea(rx + 250, ry - 200), v.nowMs, kTapMs, why);
    };
    if (catNear) return takeOff("flee cat");
    if (onGroundMs > 15000) return takeOff("take off");
    if (mateHere && v.canMate && onGroundMs < 8000) {
        intent_ = "mate";
        return {};
    }
    // Eating shows as rising energy; stay while it rises and there is room for more.
    if (!fed && (foodHere || v.nowMs - lastFedMs_ < 400) && v.nowMs - lastFedMs_ < 1500) {
        intent_ = "eat";
        return {};
    }
    if (!fed && food) return press(inPlayArea(rx + 150, ry), v.nowMs, 600, "walk");
    if (onGroundMs < 600) {
        intent_ = "rest";
        return {};
    }
    return takeOff("take off");
}

std::vector<PilotTouch> AutopilotPilot::press(engine::Point at, double nowMs, double holdMs,
                                              std::string intent) {
    pressing_ = true;
    braking_ = false;
    pressAt_ = at;
    releaseAtMs_ = nowMs + holdMs;
    intent_ = std::move(intent);
    return {{engine::TouchPhase::Began, at}};
}

std::vector<PilotTouch> AutopilotPilot::release() {
    if (!pressing_) return {};
    pressing_ = false;
    braking_ = false;
    return {{engine::TouchPhase::Ended, pressAt_}};
}

void AutopilotPilot::reset() {
    pressing_ = braking_ = false;
    lastFlapMs_ = -1e9;
    lastState_ = 0;
    lastEnergy_ = 0;
    intent_ = "wait";
}

}  // namespace nimbrel

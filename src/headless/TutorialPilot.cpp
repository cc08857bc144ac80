#include "src/headless/TutorialPilot.h"

#include <algorithm>
#include <cmath>

#include "src/GameConstants.h"

namespace nimbrel {

namespace {

using GC = GameConstants;
using Kind = LoggedActor::Kind;

constexpr double kGround = GC::GROUND_LEVEL;
constexpr double kCeiling = 160;  // the raven is held below 150

// The on-screen buttons the tutorial's finger points at: the stall on the left, ascent, level
// and descent on the right, the ground pair in the bottom corners (stage points, input 1..6).
constexpr engine::Point kButtons[6] = {{60, 330}, {955, 115}, {955, 330}, {955, 550}, {60, 715}, {955, 715}};

bool isAnyOf(std::uint32_t step, std::initializer_list<std::uint32_t> steps) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

// Steps that are flown to a box (the first of each pair and its retry).
bool fliesToBox(std::uint32_t s) {
    return isAnyOf(s, {3, 4, 6, 7, 9, 10, 18, 19, 21, 22, 24, 25});
}

}  // namespace

bool TutorialPilot::lit(const PilotView& v, int input) const {
    return v.tutorial && v.tutorial->lit[static_cast<std::size_t>(input - 1)];
}

double TutorialPilot::predictedY(const PilotView& v) const {
    const double frames = habits_.anticipationMs / (1000.0 / 60);
    // A fall takes its own distance to stop: flaps three times a second beat gravity by about
    // 150 a second, while the raven sinks speedY / 50 * 30 points a second.
    const double stopping = v.speedY < 0 ? v.speedY * v.speedY / 500 : 0;
    return v.raven.y - v.speedY / 50 * 0.5 * frames + stopping;
}

double TutorialPilot::targetY(const PilotView& v) {
    const TutorialSight& t = *v.tutorial;
    // Counted inside when the points 25 or 50 above and 50 below the body are in the box.
    const double above = isAnyOf(t.step, {3, 4, 18, 19}) ? 25 : 50;
    double y = (t.area.top() + above + t.area.bottom() - 50) / 2;
    // Clear of the obstacles ahead (the tree, the billboard).
    for (const PilotActor& a : v.actors)
        if (a.kind == Kind::Obstacle && a.box.right() > v.raven.x - 40 && a.box.left() < v.raven.x + 350)
            y = std::min(y, a.box.top() - 70);
    return std::clamp(y, kCeiling, kGround - 40);
}

std::vector<PilotTouch> TutorialPilot::decide(const PilotView& v) {
    if (!v.tutorial || v.tutorial->bubbleShown) return release();
    if (pressing_) {
        const bool changed = v.gameState != pressState_;
        const double target = (v.tutorial->areaShown && fliesToBox(v.tutorial->step)) ? targetY(v) : 0;
        const bool holdDone =
            (hold_ == Hold::Glide && predictedY(v) > target + habits_.heightSlack) ||
            (hold_ == Hold::Brake && v.speed < habits_.softLanding - 500) ||
            (hold_ == Hold::Walk && v.tutorial->area.contains({v.raven.x - 25, v.raven.y - 25}));
        if (changed || holdDone || v.nowMs >= releaseAtMs_) return release();
        return {};
    }
    const std::uint32_t step = v.tutorial->step;
    if (!v.tutorial->areaShown && step != 16) {
        intent_ = "wait";
        return {};
    }
    if (step == 12 || step == 13) return landInBox(v);
    if (step == 15) return walkToBox(v);
    if (fliesToBox(step)) return flyToBox(v);
    intent_ = step == 16 ? "eat" : "wait";
    return {};
}

std::vector<PilotTouch> TutorialPilot::flyToBox(const PilotView& v) {
    const std::uint32_t step = v.tutorial->step;
    // Steps 18 and 19 teach touches in the play area; the others the buttons the finger shows.
    const bool playArea = step == 18 || step == 19;
    const auto at = [&](int input) -> engine::Point {
        if (!playArea) return kButtons[input - 1];
        const double dy = input == 2 ? -150 : input == 4 ? 150 : 0;
        return {std::clamp(v.raven.x + 250, 140.0, 880.0), std::clamp(v.raven.y + dy, 2.0, 660.0)};
    };
    if (v.gameState == GC::IDLE || v.gameState == GC::GROUND) {
        const int input = lit(v, 2) ? 2 : 3;
        return press(v, at(input), habits_.tapMs, "take off");
    }
    if (v.gameState != GC::FLYING) return {};
    if (v.nowMs - lastFlapMs_ < habits_.flapGapMs) return {};
    const double target = targetY(v);
    const double predicted = predictedY(v);
    const double below = predicted - target;  // positive: the raven would be under the target
    if (below > habits_.heightSlack) {
        lastFlapMs_ = v.nowMs;
        if (lit(v, 2) && (below > 40 || !lit(v, 3))) return press(v, at(2), habits_.tapMs, "climb to box");
        if (lit(v, 3)) return press(v, at(3), habits_.tapMs, "flap to box");
        if (lit(v, 1)) return press(v, at(1), habits_.tapMs, "flap to box");
        return {};
    }
    // Slow in a headwind: level flaps keep the speed while the raven is not too high.
    if (v.speed < 3500 && lit(v, 3) && below > -60) {
        lastFlapMs_ = v.nowMs;
        return press(v, at(3), habits_.tapMs, "keep speed");
    }
    // The glide step: well above the box, let the raven drop; near it, hold the level input and
    // sink gently into it.
    if ((step == 9 || step == 10) && below < -habits_.heightSlack && below > -90 && v.speed > 2500) {
        auto touches = press(v, at(3), 10000, "glide to box");
        hold_ = Hold::Glide;
        return touches;
    }
    intent_ = "fly to box";
    return {};
}

std::vector<PilotTouch> TutorialPilot::landInBox(const PilotView& v) {
    if (v.gameState != GC::FLYING) return {};
    const engine::Rect& area = v.tutorial->area;
    // The box scrolls with the front ground band, at least a point a frame while the raven
    // moves; a fall from rest takes about sqrt(h / 0.0225) frames. The legs touch down about 15
    // points behind the body: aim them at the box's middle.
    const double pointsPerFrame = v.speed > 0 ? std::ceil(v.speed / 1000 * 0.5) : 0;
    const double frames = std::sqrt(std::max(0.0, kGround - v.raven.y) / 0.0225);
    const double landsAt = area.left() + area.width / 2 - pointsPerFrame * frames;
    const bool early = landsAt > v.raven.x - 15 + 30;
    // Too fast to land softly: brake with a held stall (the box comes slower too).
    if (v.speed > habits_.softLanding + 500 && lit(v, 1)) {
        auto touches = press(v, kButtons[0], 2000, "brake");
        hold_ = Hold::Brake;
        return touches;
    }
    if (v.nowMs - lastFlapMs_ < habits_.flapGapMs) return {};
    if (early && v.speedY < -60 && v.raven.y > 300 && lit(v, 1)) {
        // Not yet: a stall tap holds the height for a moment.
        lastFlapMs_ = v.nowMs;
        return press(v, kButtons[0], habits_.tapMs, "wait for box");
    }
    intent_ = early ? "wait for box" : "land in box";
    return {};
}

std::vector<PilotTouch> TutorialPilot::walkToBox(const PilotView& v) {
    if (v.tutorial->area.contains({v.raven.x - 25, v.raven.y - 25})) {
        intent_ = "wait";
        return {};
    }
    const bool right = v.tutorial->area.left() + v.tutorial->area.width / 2 > v.raven.x;
    auto touches = press(v, kButtons[right ? 5 : 4], 4000, "walk to box");
    hold_ = Hold::Walk;
    return touches;
}

std::vector<PilotTouch> TutorialPilot::press(const PilotView& v, engine::Point at, double holdMs,
                                             std::string intent) {
    pressing_ = true;
    hold_ = Hold::Tap;
    pressState_ = v.gameState;
    pressAt_ = at;
    releaseAtMs_ = v.nowMs + holdMs;
    intent_ = std::move(intent);
    return {{engine::TouchPhase::Began, at}};
}

std::vector<PilotTouch> TutorialPilot::release() {
    if (!pressing_) return {};
    pressing_ = false;
    hold_ = Hold::Tap;
    return {{engine::TouchPhase::Ended, pressAt_}};
}

void TutorialPilot::reset() {
    pressing_ = false;
    hold_ = Hold::Tap;
    lastFlapMs_ = -1e9;
    intent_ = "wait";
}

}  // namespace nimbrel

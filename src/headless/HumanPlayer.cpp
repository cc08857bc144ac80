#include "src/headless/HumanPlayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/display/Stage.h"

namespace nimbrel {

namespace {

constexpr double kSpeedStep = 250;       // the scrolling shows the speed no finer than this
constexpr double kMotionWindowMs = 100;  // the vertical speed is judged over this much motion
constexpr double kMemoryMs = 1500;       // older frames are forgotten

struct SkillRow {
    Skill skill;
    const char* name;
    HumanTraits traits;
};

PilotHabits noviceHabits() {
    PilotHabits h;
    h.cruiseY = 320;
    h.tapMs = 110;
    h.flapGapMs = 250;  // as fast as a finger goes
    h.heightSlack = 10;
    h.cruiseSpeedLow = 6000;
    h.cruiseSpeedHigh = 11000;
    h.softLanding = 5500;  // brakes late: landings are rough
    h.obstacleMargin = 60;
    h.lookAhead = 0.7;
    h.glides = false;
    h.ridesThermals = false;
    h.hungry = 0.6;
    h.fed = 0.9;
    return h;
}

PilotHabits averageHabits() {
    PilotHabits h;
    h.cruiseY = 300;
    h.tapMs = 90;
    h.flapGapMs = 280;
    h.heightSlack = 25;
    h.cruiseSpeedLow = 5000;
    h.cruiseSpeedHigh = 8500;
    h.softLanding = 4000;
    h.obstacleMargin = 80;
    h.lookAhead = 0.9;
    h.anticipationMs = 600;  // has learnt to allow for its own delay
    h.ridesThermals = false;
    h.hungry = 0.8;
    return h;
}

PilotHabits expertHabits() {
    PilotHabits h;
    h.cruiseY = 290;
    h.tapMs = 70;
    h.flapGapMs = 300;
    h.anticipationMs = 600;
    h.softLanding = 3500;
    h.obstacleMargin = 110;
    h.hungry = 0.9;  // eats what comes while it can
    return h;
}

const std::array<SkillRow, 3>& skillTable() {
    static const std::array<SkillRow, 3> rows = {{
        {Skill::Novice, "novice", {450, 120, 150, 4, 40, 0.4, noviceHabits()}},
        {Skill::Average, "average", {300, 80, 130, 4, 25, 0.85, averageHabits()}},
        {Skill::Expert, "expert", {200, 50, 120, 4, 12, 1, expertHabits()}},
    }};
    return rows;
}

bool overlapsStage(const engine::Rect& r) {
    return r.right() > 0 && r.left() < engine::Stage::kWidth && r.bottom() > 0 &&
           r.top() < engine::Stage::kHeight;
}

}  // namespace

std::optional<Skill> skillNamed(std::string_view name) {
    for (const SkillRow& row : skillTable())
        if (name == row.name) return row.skill;
    return std::nullopt;
}

const char* skillName(Skill skill) {
    for (const SkillRow& row : skillTable())
        if (row.skill == skill) return row.name;
    return "?";
}

HumanTraits traitsOf(Skill skill) {
    for (const SkillRow& row : skillTable())
        if (row.skill == skill) return row.traits;
    return {};
}

HumanPlayer::HumanPlayer(Skill skill, std::uint64_t seed) : HumanPlayer(traitsOf(skill), seed) {}

HumanPlayer::HumanPlayer(HumanTraits traits, std::uint64_t seed)
    : traits_(std::move(traits)), pilot_(traits_.habits), random_(seed) {
    reset();
}

double HumanPlayer::gaussian(double mean, double sd) {
    // Box-Muller on the seeded source: two uniform draws per value.
    const double u1 = std::max(random_.next(), 1e-12), u2 = random_.next();
    return mean + sd * std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2);
}

void HumanPlayer::drawReaction() {
    reactionMs_ = std::max(traits_.minReactionMs, gaussian(traits_.reactionMs, traits_.reactionSpreadMs));
}

void HumanPlayer::reset() {
    PilotHabits habits = traits_.habits;
    habits.seeksMates = habits.seeksMates && random_.next() < traits_.mateNoticeChance;
    pilot_ = AutopilotPilot(habits);
    seen_.clear();
    perceivedMs_ = -1e9;
    fingerDown_ = pressDropped_ = false;
    lastPressMs_ = -1e9;
    drawReaction();
}

PilotView HumanPlayer::visible(const PilotView& frame) {
    PilotView v = frame;
    v.actors.clear();
    for (const PilotActor& a : frame.actors)
        if (overlapsStage(a.box)) v.actors.push_back(a);
    const std::int32_t percent = static_cast<std::int32_t>(std::ceil(100.0 * frame.energy / frame.maxEnergy));
    v.maxEnergy = 100;
    v.energy = percent;
    v.speed = std::round(frame.speed / kSpeedStep) * kSpeedStep;
    v.speedY = 0;  // judged from the motion (see perceived)
    v.canMate = true;
    return v;
}

std::optional<PilotView> HumanPlayer::perceived(double nowMs) {
    const double seenAt = std::max(perceivedMs_, nowMs - reactionMs_);
    const PilotView* view = nullptr;
    const PilotView* before = nullptr;
    for (const PilotView& v : seen_) {
        if (v.nowMs > seenAt + 1e-6) break;
        view = &v;
    }
    if (!view) return std::nullopt;
    for (const PilotView& v : seen_) {
        if (v.nowMs > view->nowMs - kMotionWindowMs + 1e-6) break;
        before = &v;
    }
    perceivedMs_ = view->nowMs;
    PilotView p = *view;
    // The game's vertical speed moves the raven speedY / 100 points a frame, upwards.
    if (before && view->nowMs > before->nowMs && before->gameState == view->gameState) {
        const double frames = (view->nowMs - before->nowMs) / (1000.0 / 60);
        p.speedY = -(view->raven.y - before->raven.y) / frames * 100;
    }
    return p;
}

std::vector<PilotTouch> HumanPlayer::decide(const PilotView& frame) {
    seen_.push_back(visible(frame));
    while (!seen_.empty() && seen_.front().nowMs < frame.nowMs - kMemoryMs - traits_.reactionMs * 2)
        seen_.pop_front();
    const auto view = perceived(frame.nowMs);
    if (!view) return {};
    std::vector<PilotTouch> out;
    for (PilotTouch t : pilot_.decide(*view)) {
        if (t.phase == engine::TouchPhase::Began) {
            // Taps faster than a finger goes are not made.
            if (frame.nowMs - lastPressMs_ < 1000 / traits_.maxTapsPerSecond - 1e-6) {
                pressDropped_ = true;
                continue;
            }
            lastPressMs_ = frame.nowMs;
            t.stage.x =
                std::clamp(gaussian(t.stage.x, traits_.aimErrorPts), 1.0, engine::Stage::kWidth - 1.0);
            t.stage.y =
                std::clamp(gaussian(t.stage.y, traits_.aimErrorPts), 1.0, engine::Stage::kHeight - 1.0);
            fingerDown_ = true;
            fingerAt_ = t.stage;
            out.push_back(t);
        } else if (t.phase == engine::TouchPhase::Ended) {
            if (pressDropped_ || !fingerDown_) {
                pressDropped_ = false;
                continue;
            }
            fingerDown_ = false;
            out.push_back({engine::TouchPhase::Ended, fingerAt_});
            drawReaction();  // the next thing is seen with a fresh delay
        }
    }
    return out;
}

std::vector<PilotTouch> HumanPlayer::release() {
    pilot_.release();
    pressDropped_ = false;
    if (!fingerDown_) return {};
    fingerDown_ = false;
    return {{engine::TouchPhase::Ended, fingerAt_}};
}

}  // namespace nimbrel

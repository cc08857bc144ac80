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
    h.mateEnergy = 0.3;
    // Has learnt to let a climb run before the next flap, if less precisely than an expert, to
    // come to a mate's board at a landing speed, and to keep off an obstacle it has hit.
    h.climbTapSpeedY = 220;
    h.timesMateLanding = true;
    h.keepsClear = true;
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
    h.hungry = 0.9;       // eats what comes while it can
    h.mateEnergy = 0.25;  // a higher multiplier is worth more than a reserve
    // Lets a climb run more finely than an average player and keeps off what it has hit; it
    // comes down to a mate its own way (the timed landing cost it length and matings), and once
    // over a mate's board it lands there and walks to the mate rather than climbing off.
    h.climbTapSpeedY = 170;
    h.keepsClear = true;
    h.staysOverMateBoard = true;
    return h;
}

const std::array<SkillRow, 3>& skillTable() {
    static const std::array<SkillRow, 3> rows = {{
        {Skill::Novice,
         "novice",
         {.reactionMs = 450,
          .reactionSpreadMs = 120,
          .minReactionMs = 150,
          .maxTapsPerSecond = 4,
          .aimErrorPts = 40,
          .mateNoticeChance = 0.4,
          .readingWordsPerSecond = 3,
          .hesitationChance = 0.35,
          .hesitationMs = 1500,
          .patienceTries = 8,
          .habits = noviceHabits()}},
        {Skill::Average,
         "average",
         {.reactionMs = 300,
          .reactionSpreadMs = 80,
          .minReactionMs = 130,
          .maxTapsPerSecond = 4,
          .aimErrorPts = 25,
          .mateNoticeChance = 0.85,
          .readingWordsPerSecond = 4,
          .hesitationChance = 0.1,
          .hesitationMs = 1000,
          .patienceTries = 10,
          .habits = averageHabits()}},
        {Skill::Expert,
         "expert",
         {.reactionMs = 200,
          .reactionSpreadMs = 50,
          .minReactionMs = 120,
          .maxTapsPerSecond = 4,
          .aimErrorPts = 12,
          .mateNoticeChance = 1,
          .readingWordsPerSecond = 5,
          .hesitationChance = 0,
          .hesitationMs = 0,
          .patienceTries = 15,
          .habits = expertHabits()}},
    }};
    return rows;
}

// The first step of an attempt's pair: its retry steps count as tries of it.
std::uint32_t attemptOf(std::uint32_t step) {
    for (std::uint32_t first : {3u, 6u, 9u, 12u, 18u, 21u, 24u})
        if (step == first || step == first + 1) return first;
    return step == 15 || step == 16 ? step : 0;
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
    : traits_(std::move(traits)), pilot_(traits_.habits), tutorialPilot_(traits_.habits), random_(seed) {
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
    tutorialPilot_ = TutorialPilot(traits_.habits);
    bubbleSeen_ = bubbleFinger_ = gaveUp_ = false;
    bubbleStep_ = 0;
    readUntilMs_ = bubbleReleaseMs_ = nextBubbleTapMs_ = attemptStartMs_ = 0;
    tries_.clear();
    seen_.clear();
    perceivedMs_ = -1e9;
    fingerDown_ = false;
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
    if (view->tutorial) return limited(playTutorial(*view, frame.nowMs), frame.nowMs);
    return limited(pilot_.decide(*view), frame.nowMs);
}

std::vector<PilotTouch> HumanPlayer::playTutorial(const PilotView& view, double nowMs) {
    const TutorialSight& t = *view.tutorial;
    if (!t.bubbleShown) {
        bubbleSeen_ = false;
        if (bubbleFinger_) {
            bubbleFinger_ = false;
            return {{engine::TouchPhase::Ended, {}}};  // lifted where it went down
        }
        if (nowMs < attemptStartMs_) return {};
        return tutorialPilot_.decide(view);
    }
    std::vector<PilotTouch> out = tutorialPilot_.release();
    if (!bubbleSeen_ || t.step != bubbleStep_) {
        // A new bubble (or the same step's shown again after a failed try): read it first.
        bubbleSeen_ = true;
        bubbleStep_ = t.step;
        const double pace = std::max(0.5, gaussian(1, 0.2));
        readUntilMs_ = nowMs + 1000.0 * std::max(1, t.words) / traits_.readingWordsPerSecond * pace;
        nextBubbleTapMs_ = readUntilMs_;
        if (const std::uint32_t attempt = attemptOf(t.step); attempt != 0) {
            if (++tries_[attempt] > traits_.patienceTries) gaveUp_ = true;
            // Looking for the input the bubble names before the attempt begins.
            const bool hesitates = random_.next() < traits_.hesitationChance;
            attemptStartMs_ =
                readUntilMs_ +
                (hesitates ? std::max(0.0, gaussian(traits_.hesitationMs, traits_.hesitationMs / 3)) : 0);
        }
    }
    if (bubbleFinger_) {
        if (nowMs < bubbleReleaseMs_) return out;
        bubbleFinger_ = false;
        out.push_back({engine::TouchPhase::Ended, {}});
        return out;
    }
    if (nowMs < nextBubbleTapMs_ || gaveUp_) return out;
    // A touch on the bubble dismisses it; if it stays up, another a moment later.
    bubbleFinger_ = true;
    bubbleReleaseMs_ = nowMs + traits_.habits.tapMs;
    nextBubbleTapMs_ = nowMs + 1500;
    out.push_back(
        {engine::TouchPhase::Began, {t.bubble.x + t.bubble.width / 2, t.bubble.y + t.bubble.height / 2}});
    return out;
}

std::vector<PilotTouch> HumanPlayer::limited(const std::vector<PilotTouch>& touches, double nowMs) {
    std::vector<PilotTouch> out;
    bool pressDropped = false;  // so is its release, if it comes with it
    for (PilotTouch t : touches) {
        if (t.phase == engine::TouchPhase::Began) {
            // Taps faster than a finger goes are not made; the pilots learn that their press did
            // not happen (a glide or a brake they think held is not), and try again when they
            // next see a need.
            if (nowMs - lastPressMs_ < 1000 / traits_.maxTapsPerSecond - 1e-6) {
                pressDropped = true;
                pilot_.release();
                tutorialPilot_.release();
                continue;
            }
            lastPressMs_ = nowMs;
            t.stage.x =
                std::clamp(gaussian(t.stage.x, traits_.aimErrorPts), 1.0, engine::Stage::kWidth - 1.0);
            t.stage.y =
                std::clamp(gaussian(t.stage.y, traits_.aimErrorPts), 1.0, engine::Stage::kHeight - 1.0);
            fingerDown_ = true;
            fingerAt_ = t.stage;
            out.push_back(t);
        } else if (t.phase == engine::TouchPhase::Ended) {
            if (pressDropped || !fingerDown_) continue;
            fingerDown_ = false;
            out.push_back({engine::TouchPhase::Ended, fingerAt_});
            drawReaction();  // the next thing is seen with a fresh delay
        }
    }
    return out;
}

std::vector<PilotTouch> HumanPlayer::release() {
    pilot_.release();
    tutorialPilot_.release();
    bubbleFinger_ = false;
    if (!fingerDown_) return {};
    fingerDown_ = false;
    return {{engine::TouchPhase::Ended, fingerAt_}};
}

}  // namespace nimbrel

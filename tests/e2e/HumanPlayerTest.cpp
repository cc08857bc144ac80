// The human mode's limits, frame by frame on hand-made views: it answers what it sees only after
// its reaction time, never taps faster than four times a second, ignores what lies beyond the
// stage, misses its aim by about its aiming error, and repeats itself exactly for one seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/GameConstants.h"
#include "src/headless/HumanPlayer.h"

namespace nimbrel {
namespace {

using GC = GameConstants;
using Kind = LoggedActor::Kind;
constexpr double kFrameMs = 1000.0 / 60;

PilotView flying(double y) {
    PilotView v;
    v.gameState = GC::FLYING;
    v.raven = {200, y};
    v.speed = 6000;
    v.energy = v.maxEnergy = 10000;
    return v;
}

struct Timed {
    double atMs;
    PilotTouch touch;
};

// Plays `view` for `ms` at 60 frames a second, from time 0; the touches with their times.
std::vector<Timed> play(HumanPlayer& player, PilotView view, double ms) {
    std::vector<Timed> out;
    for (double t = 0; t < ms; t += kFrameMs) {
        view.nowMs = t;
        for (const PilotTouch& touch : player.decide(view))
            out.push_back({t, touch});
    }
    return out;
}

std::vector<double> pressTimes(const std::vector<Timed>& touches) {
    std::vector<double> times;
    for (const Timed& t : touches)
        if (t.touch.phase == engine::TouchPhase::Began) times.push_back(t.atMs);
    return times;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TEST(HumanPlayer, AnswersWhatItSeesAfterItsReactionTime) {
    // Too low from the first frame on: a climb is due at once, and comes a reaction time later.
    double lastMedian = 1e9;
    for (Skill skill : {Skill::Novice, Skill::Average, Skill::Expert}) {
        SCOPED_TRACE(skillName(skill));
        const HumanTraits traits = traitsOf(skill);
        std::vector<double> firsts;
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            HumanPlayer player(skill, seed);
            const auto presses = pressTimes(play(player, flying(580), 1500));
            ASSERT_FALSE(presses.empty());
            EXPECT_GE(presses.front(), traits.minReactionMs);
            firsts.push_back(presses.front());
        }
        const double m = median(firsts);
        EXPECT_GT(m, traits.reactionMs * 0.8);
        EXPECT_LT(m, traits.reactionMs * 1.25);
        EXPECT_LT(m, lastMedian);  // the more skilled, the quicker
        lastMedian = m;
    }
}

TEST(HumanPlayer, NeverTapsFasterThanFourTimesASecond) {
    // A pilot that would tap every few frames if it could.
    HumanTraits eager = traitsOf(Skill::Expert);
    eager.habits.flapGapMs = 0;
    eager.habits.tapMs = 20;
    eager.habits.glides = false;
    for (auto traits : {eager, traitsOf(Skill::Novice)}) {
        HumanPlayer player(traits, 7);
        const auto touches = play(player, flying(600), 10000);
        const auto presses = pressTimes(touches);
        ASSERT_GE(presses.size(), 20u);
        EXPECT_LE(presses.size(), 41u);
        for (std::size_t i = 1; i < presses.size(); ++i)
            EXPECT_GE(presses[i] - presses[i - 1], 250 - 1e-6) << "press " << i;
        // Every press is lifted again, and only a press is.
        int down = 0;
        for (const Timed& t : touches) {
            down += t.touch.phase == engine::TouchPhase::Began ? 1 : -1;
            ASSERT_GE(down, 0);
            ASSERT_LE(down, 1);
        }
    }
}

TEST(HumanPlayer, APressTheFingerCannotMakeYetIsNotBelievedHeld) {
    // A pilot that presses again (a flap, then a glide) sooner than a finger can: the hand drops
    // the press, and the pilot must know, or it would wait for a glide or a brake that never
    // began.
    HumanTraits eager = traitsOf(Skill::Expert);
    eager.habits.flapGapMs = 0;
    eager.habits.tapMs = 20;
    HumanPlayer player(eager, 3);
    PilotView view = flying(600);
    int presses = 0;
    for (double t = 0; t < 10000; t += kFrameMs) {
        view.nowMs = t;
        for (const PilotTouch& touch : player.decide(view))
            presses += touch.phase == engine::TouchPhase::Began;
        ASSERT_EQ(player.pilot().pressing(), player.pressing()) << "at " << t << " ms";
    }
    EXPECT_GE(presses, 20);
}

TEST(HumanPlayer, SeesOnlyWhatTheStageShows) {
    // A tall tree ahead: on the stage it is climbed over; beyond the right edge it is not seen.
    PilotView open = flying(290);  // at the expert's cruising height: it glides
    PilotView treeOnStage = open, treeOffStage = open;
    treeOnStage.actors = {{Kind::Obstacle, 0, {}, 1, {330, 250, 200, 390}}};
    treeOffStage.actors = {{Kind::Obstacle, 0, {}, 1, {1030, 250, 200, 390}}};
    const auto run = [](const PilotView& v) {
        HumanPlayer player(Skill::Expert, 3);
        return play(player, v, 3000);
    };
    const auto same = [](const std::vector<Timed>& a, const std::vector<Timed>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].atMs != b[i].atMs || a[i].touch.stage != b[i].touch.stage) return false;
        return true;
    };
    EXPECT_TRUE(same(run(open), run(treeOffStage)));
    EXPECT_FALSE(same(run(open), run(treeOnStage)));

    // The energy as the bar shows it; whether the raven may mate is not shown.
    PilotView v = treeOffStage;
    v.actors.push_back({Kind::Food, 0, {}, 2, {500, 600, 40, 30}});
    v.energy = 4321;
    v.canMate = false;
    v.speed = 6130;
    const PilotView seen = HumanPlayer::visible(v);
    ASSERT_EQ(seen.actors.size(), 1u);
    EXPECT_EQ(seen.actors[0].kind, Kind::Food);
    EXPECT_EQ(seen.energy, 44);
    EXPECT_EQ(seen.maxEnergy, 100);
    EXPECT_TRUE(seen.canMate);
    EXPECT_EQ(seen.speed, 6250);
}

TEST(HumanPlayer, MissesItsAimByAboutItsAimingError) {
    // The same seed makes the same choices; only the aiming error differs.
    HumanTraits exact = traitsOf(Skill::Average), sloppy = exact;
    exact.aimErrorPts = 0;
    sloppy.aimErrorPts = 30;
    HumanPlayer a(exact, 11), b(sloppy, 11);
    const auto aimed = play(a, flying(600), 20000), landed = play(b, flying(600), 20000);
    ASSERT_EQ(aimed.size(), landed.size());
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < aimed.size(); ++i) {
        if (aimed[i].touch.phase != engine::TouchPhase::Began) continue;
        const double dx = landed[i].touch.stage.x - aimed[i].touch.stage.x;
        const double dy = landed[i].touch.stage.y - aimed[i].touch.stage.y;
        sum += dx * dx + dy * dy;
        ++n;
    }
    ASSERT_GE(n, 30);
    const double sd = std::sqrt(sum / (2 * n));
    EXPECT_GT(sd, 20);
    EXPECT_LT(sd, 40);
}

TEST(HumanPlayer, OneSeedRepeatsExactlyAndAnotherPlaysOtherwise) {
    HumanPlayer a(Skill::Novice, 5), b(Skill::Novice, 5), c(Skill::Novice, 6);
    const auto first = play(a, flying(580), 5000), again = play(b, flying(580), 5000),
               other = play(c, flying(580), 5000);
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].atMs, again[i].atMs);
        EXPECT_EQ(first[i].touch.stage, again[i].touch.stage);
    }
    bool differs = first.size() != other.size();
    for (std::size_t i = 0; !differs && i < first.size(); ++i)
        differs = first[i].touch.stage != other[i].touch.stage;
    EXPECT_TRUE(differs);
}

TEST(HumanPlayer, SkillNamesReadBackAndOthersAreRefused) {
    for (Skill s : {Skill::Novice, Skill::Average, Skill::Expert})
        EXPECT_EQ(skillNamed(skillName(s)), s);
    EXPECT_FALSE(skillNamed("Expert"));
    EXPECT_FALSE(skillNamed(""));
}

}  // namespace
}  // namespace nimbrel

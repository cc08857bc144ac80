#pragma once
// The autopilot's human mode: a player of one skill, with a human's limits. It sees only what the
// stage shows (the raven, the actors on the stage, the energy bar, how fast the ground scrolls,
// which inputs are greyed out), and sees it late, by its reaction time; it taps at most four
// times a second; its touches land beside where it aimed; and it flies with the habits of its
// level (a novice over-flaps and lands roughly, an expert glides, rides thermals and seeks
// mates). In the tutorial it plays as a new player: it reads each bubble (longer texts take
// longer), touches it away, may hesitate before an attempt, tries each task with TutorialPilot
// until it passes, and gives up after as many tries of one step as its patience allows. Every
// choice is drawn from its own seeded random source, so a run repeats exactly.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/app/Random.h"
#include "src/headless/AutopilotPilot.h"
#include "src/headless/TutorialPilot.h"

namespace nimbrel {

enum class Skill { Novice, Average, Expert };

// "novice", "average" or "expert"; nothing for any other text.
std::optional<Skill> skillNamed(std::string_view name);
const char* skillName(Skill skill);

struct HumanTraits {
    double reactionMs = 300;       // median time from seeing something to touching
    double reactionSpreadMs = 80;  // standard deviation of the reaction time
    double minReactionMs = 120;    // no one reacts faster
    double maxTapsPerSecond = 4;   // presses begin at least 1000 / this ms apart
    double aimErrorPts = 25;       // standard deviation of a touch from its aim, each axis
    double mateNoticeChance = 1;   // share of games in which the player goes for mates
    // The tutorial, played as a new player does: bubbles are read at this pace before the touch
    // that dismisses them; at the start of an attempt the player may hesitate (looking for
    // the input the bubble names) with this chance, for about this long; after this many tries
    // at one step the player gives up and leaves the game.
    double readingWordsPerSecond = 4;
    double hesitationChance = 0;
    double hesitationMs = 0;
    int patienceTries = 10;
    PilotHabits habits;
};
HumanTraits traitsOf(Skill skill);

class HumanPlayer {
  public:
    HumanPlayer(Skill skill, std::uint64_t seed);
    HumanPlayer(HumanTraits traits, std::uint64_t seed);

    // The touches this player makes before the coming frame, given the frame as it is.
    std::vector<PilotTouch> decide(const PilotView& frame);
    // Lifts a finger that is down.
    std::vector<PilotTouch> release();
    // A new game: what was seen of the last one is forgotten.
    void reset();

    const HumanTraits& traits() const { return traits_; }
    const AutopilotPilot& pilot() const { return pilot_; }
    const TutorialPilot& tutorialPilot() const { return tutorialPilot_; }
    // Tried one tutorial step more often than the player's patience allows: it leaves the game.
    bool gaveUp() const { return gaveUp_; }
    bool pressing() const { return fingerDown_; }
    // The delay with which the player sees the stage now.
    double reactionMs() const { return reactionMs_; }

    // What a player can see of a frame: the actors that overlap the stage, the energy as the
    // bar shows it (whole percents), the speed as roughly as the scrolling shows it. Whether
    // the raven may mate is not shown.
    static PilotView visible(const PilotView& frame);

  private:
    double gaussian(double mean, double sd);
    void drawReaction();
    // The frame seen now: the newest one at least the reaction time old, with the vertical
    // speed judged from how the raven moved before it.
    std::optional<PilotView> perceived(double nowMs);
    // Human limits on the pilots' touches: the tap rate and the aim.
    std::vector<PilotTouch> limited(const std::vector<PilotTouch>& touches, double nowMs);
    std::vector<PilotTouch> playTutorial(const PilotView& view, double nowMs);

    HumanTraits traits_;
    AutopilotPilot pilot_;
    TutorialPilot tutorialPilot_;
    engine::SeededRandom random_;
    std::deque<PilotView> seen_;
    double reactionMs_ = 0;
    double perceivedMs_ = -1e9;  // never goes back in time
    bool fingerDown_ = false;
    engine::Point fingerAt_;
    double lastPressMs_ = -1e9;
    // The tutorial: the bubble being read, until when, and the tries at each step.
    bool bubbleSeen_ = false;
    std::uint32_t bubbleStep_ = 0;
    double readUntilMs_ = 0;
    bool bubbleFinger_ = false;
    double bubbleReleaseMs_ = 0, nextBubbleTapMs_ = 0;
    double attemptStartMs_ = 0;
    std::map<std::uint32_t, int> tries_;
    bool gaveUp_ = false;
};

}  // namespace nimbrel

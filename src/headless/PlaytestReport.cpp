/*
 * Turns a stream of gameplay records, one JSON object a line, into figures about games and their
 * tutorials. fromEvents collects the records from a level start to its level end and hands each
 * finished batch to figuresOf, which walks it once in order while tracking the last crash, the
 * last landing and the start of play. toJson combines the resulting games, and text prints from
 * toJson's result, so both forms give the same numbers. Numbers missing from a record read as 0,
 * and shares of nothing are 0, so sparse input still yields a report.
 */
#include "src/headless/PlaytestReport.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <numeric>
#include <sstream>
#include <stdexcept>

#include "src/GameConstants.h"

namespace nimbrel {

namespace {

using GC = GameConstants;
using nlohmann::json;

constexpr double kBurstS = 2;  // crashes this close before the end end the game together
// One collision is logged frame by frame while the contact lasts (each frame halves the speed
// and costs energy again): crash records closer than this are one crash.
constexpr double kOneCollisionS = 0.25;
constexpr double kCatBlameS = 3;  // a cat's damage this close before the end ended it
// Hiding this step's bubble marks the tutorial as passed; from then on figuresOf lets the game
// begin at the first record not marked as the tutorial's, whatever its event.
constexpr int kLastStep = 27;
// Attempt steps and their retry steps: the tries of an attempt are the shows of both.
constexpr std::pair<int, int> kAttempts[] = {{3, 4},  {6, 7},   {9, 10},  {12, 13}, {15, 0},
                                             {16, 0}, {18, 19}, {21, 22}, {24, 25}};

std::string dataText(const json& record) {
    const auto it = record.find("Data");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The number after "key=" in a record's data text ("EnergyCost=12|Success=1"), or 0.
double dataNumber(const json& record, const std::string& key) {
    // The leading bar makes the first key look like the others, so a search for "Cost" cannot
    // match inside "EnergyCost". With "|EnergyCost=12|Success=1" and key "Success" the match is at
    // 14, and 14 + 7 + 2 = 23 is the digit after the equals sign; atof stops at the next bar.
    const std::string text = "|" + dataText(record);
    const auto at = text.find("|" + key + "=");
    if (at == std::string::npos) return 0;
    return std::atof(text.c_str() + at + key.size() + 2);
}

// A missing or non-numeric field gives 0, so a record without "Mate" counts as multiplier 1, and
// one without "Energy" as an empty bar.
double number(const json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0;
}

double median(std::vector<double> v) {
    // An empty list has the median 0, because quartilesOf then returns its zero defaults.
    return quartilesOf(std::move(v)).median;
}

double share(double part, double whole) {
    // Guards the divisions of the report: with no games, no energy lost or no time played the
    // result is 0 instead of a NaN or an infinity.
    return whole > 0 ? part / whole : 0;
}

json quartileJson(const Quartiles& q) {
    return {{"q1", q.q1}, {"median", q.median}, {"q3", q.q3}};
}

}  // namespace

// Takes its own copy, since it sorts. For {1, 2, 3, 4} the positions are 0.75, 1.5 and 2.25, which
// gives 1.75, 2.5 and 3.25.
Quartiles quartilesOf(std::vector<double> v) {
    // Without this return, size() - 1 below would wrap around for an empty list.
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    // Linear interpolation between the nearest ranks.
    const auto at = [&v](double p) {
        const double pos = p * static_cast<double>(v.size() - 1);
        const auto lo = static_cast<std::size_t>(std::floor(pos));
        // The upper neighbour is held at the last element, so a single value is its own q1, median
        // and q3.
        const auto hi = std::min(lo + 1, v.size() - 1);
        return v[lo] + (v[hi] - v[lo]) * (pos - static_cast<double>(lo));
    };
    return {at(0.25), at(0.5), at(0.75)};
}

GameFigures figuresOf(const std::vector<json>& records) {
    GameFigures g;
    // A negative startS means that play has not begun. The energies start at a full bar and are
    // replaced by those of the first and the latest record of play.
    double startS = -1, endS = 0, startEnergy = 100, endEnergy = 100;
    // The time of a landing not yet followed by a take-off; -1 while there is none.
    double landedAtS = -1;
    // Far enough in the past that the first crash record counts as a new crash.
    double lastCrashS = -1e9;
    bool died = false;
    std::vector<double> crashTimes, catTimes;
    // Flown (a flap, a glide, a landing) since the last crash: false while the raven is stuck
    // in what it hit, where its touches are refused and each frame of contact costs energy.
    bool flownSinceCrash = true;
    for (const json& line : records) {
        const int event = line.value("event", 0);
        const double t = line.value("levelTime", 0.0);
        // Throws when a line has no "record"; fromEvents has already dropped such lines.
        const json& r = line.at("record");
        const bool tutorial = number(r, "Tutorial") == 1;
        // The bubble events are handled before tutorial records are skipped below, otherwise the
        // step counts and the pass mark would miss those flagged as the tutorial's.
        if (event == GC::EVENT_TUTORIAL_BUBBLE_SHOW) {
            g.tutorialPlayed = true;
            ++g.stepShows[static_cast<int>(dataNumber(r, "ID"))];
        }
        if (event == GC::EVENT_TUTORIAL_BUUBLE_HIDE && dataNumber(r, "ID") == kLastStep)
            g.tutorialPassed = true;
        if (tutorial) continue;
        if (startS < 0) {
            // The game begins at its first take-off, or where its tutorial handed over (in
            // flight, with the energy and score the tutorial left).
            if (event != GC::EVENT_TAKE_OFF && !g.tutorialPassed) continue;
            startS = t;
            startEnergy = number(r, "Energy");
        }
        // Moves on with each record of play, so after the loop both values come from the last one,
        // normally the level end.
        endS = t;
        endEnergy = number(r, "Energy");
        g.maxMultiplier = std::max(g.maxMultiplier, static_cast<int>(number(r, "Mate")) + 1);
        switch (event) {
            case GC::EVENT_CRASH:
                g.lostToCrashes += dataNumber(r, "EnergyCost");
                // The gap is measured from the previous crash record, not from the start of the
                // collision, so a long contact stays one crash. Records at 10.0, 10.1 and 10.3 s
                // give one entry, at 10.0, while the energy of all three is added above.
                if (t - lastCrashS >= kOneCollisionS) crashTimes.push_back(t);
                lastCrashS = t;
                flownSinceCrash = false;
                break;
            case GC::EVENT_LAND:
                // A landing that cost energy was a ground hit. It goes into the crash times too,
                // so it can end a game as "crash" or be part of a burst, but its energy is kept
                // apart from that of the crashes.
                if (const double cost = dataNumber(r, "EnergyCost"); cost > 0) {
                    g.lostToGround += cost;
                    crashTimes.push_back(t);
                }
                landedAtS = t;
                flownSinceCrash = true;
                break;
            case GC::EVENT_TAKE_OFF:
                // A landing at 40 s and a take-off at 46 s add 6 s on the ground.
                if (landedAtS >= 0) g.groundS += t - landedAtS;
                landedAtS = -1;
                break;
            case GC::EVENT_POUNCE:
            case GC::EVENT_ATTACK_END:
                // Only a pounce or attack that cost energy is remembered, so a miss is not blamed
                // for the end.
                if (const double cost = dataNumber(r, "EnergyCost"); cost > 0) {
                    g.lostToCat += cost;
                    catTimes.push_back(t);
                }
                break;
            case GC::EVENT_EAT_END:
                ++g.meals;
                g.gainedByEating += dataNumber(r, "EnergyGain");
                break;
            case GC::EVENT_MATE_END:
                // A mating costs its energy whether or not it succeeded, but only a success is
                // counted.
                g.lostToMating += dataNumber(r, "EnergyCost");
                if (dataNumber(r, "Success") == 1) ++g.matings;
                break;
            case GC::EVENT_FLAP:
            case GC::EVENT_GLIDE_START:
            case GC::EVENT_GLIDE_END:
                flownSinceCrash = true;
                g.flightSpeeds.push_back(number(r, "Speed"));
                // y grows downwards, so the height is the distance up from the ground level.
                g.flightHeights.push_back(GC::GROUND_LEVEL - line.value("y", 0.0));
                break;
            case GC::EVENT_LEVEL_END:
                // If the outcome is not a death, the end keeps its default "quit". The score is
                // multiplied by Mate + 1: a score of 200 with Mate 2 gives 600.
                died = dataText(r).find("Outcome=Death") != std::string::npos;
                g.score = number(r, "Score") * (number(r, "Mate") + 1);
                break;
            default:
                break;
        }
    }
    // Play never began, so playedS stays 0 and toJson uses only the tutorial figures of this game.
    if (startS < 0) return g;
    g.lengthS = endS - startS;
    g.playedS = g.lengthS;
    // A game that ends on the ground has no take-off to close its last stay, so the rest is added
    // here.
    if (landedAtS >= 0) g.groundS += endS - landedAtS;
    // Flight has no cost records of its own; it gets what the others leave over. Starting at 100,
    // eating 30 and ending at 0 means 130 lost; with 40 to crashes and 20 to the cat, flight took
    // 70. The clamp keeps a small mismatch from giving a negative loss.
    const double lost = startEnergy + g.gainedByEating - endEnergy;
    g.lostToFlight = std::max(0.0, lost - g.lostToCrashes - g.lostToGround - g.lostToCat - g.lostToMating);
    if (died) {
        const auto within = [endS](const std::vector<double>& times, double s) {
            return std::count_if(times.begin(), times.end(), [&](double t) { return endS - t <= s; });
        };
        const auto crashes = within(crashTimes, kBurstS);
        g.crashBurst = crashes >= 2;
        g.stuck = !flownSinceCrash;
        // Crashes come before the cat, and hunger is what remains. With the end at 100 s, a crash
        // at 97.5 is too old for the 2 s limit, but cat damage at 97.5 is within its 3 s, so the
        // cat is named. A raven stuck in one long contact counts as crashed even if that contact
        // began earlier than the limit.
        g.end = crashes > 0 || g.stuck ? "crash" : within(catTimes, kCatBlameS) > 0 ? "cat" : "hunger";
    }
    return g;
}

PlaytestReport PlaytestReport::fromEvents(std::istream& in, std::string label) {
    PlaytestReport report;
    report.label = std::move(label);
    std::vector<json> game;
    bool inGame = false;
    std::string text;
    // Counts blank and skipped lines too, so the number in the error is the line's place in the
    // stream.
    for (int n = 1; std::getline(in, text); ++n) {
        if (text.empty()) continue;
        json line;
        try {
            line = json::parse(text);
        } catch (const json::exception& e) {
            throw std::runtime_error("events line " + std::to_string(n) + " is not JSON: " + e.what());
        }
        if (!line.is_object() || !line.contains("event") || !line.contains("record") ||
            !line["record"].is_object())
            continue;
        const int event = line.value("event", 0);
        if (event == GC::EVENT_LEVEL_START) {
            // A new start drops the records of a game that never reached its end.
            game.clear();
            inGame = true;
        }
        if (!inGame) continue;
        // Moves the line away, so the event number has to be read before this.
        game.push_back(std::move(line));
        // Games are reported only when their end record arrives; a stream that stops in mid-game
        // leaves that game out.
        if (event == GC::EVENT_LEVEL_END) {
            report.games.push_back(figuresOf(game));
            inGame = false;
        }
    }
    return report;
}

nlohmann::json PlaytestReport::toJson() const {
    std::vector<double> lengths, scores, speeds, heights, burstFlags;
    int stuck = 0;
    double crash = 0, ground = 0, cat = 0, mating = 0, flight = 0, eaten = 0, meals = 0, played = 0,
           onGround = 0;
    int mated = 0, maxMultiplier = 1, ended = 0, tutorials = 0, tutorialsPassed = 0;
    std::map<std::string, int> ends;
    for (const GameFigures& g : games) {
        // Tutorials are counted before the check on playing time, so one that was abandoned before
        // any play still lowers the pass rate.
        if (g.tutorialPlayed) {
            ++tutorials;
            if (g.tutorialPassed) ++tutorialsPassed;
        }
        if (g.playedS <= 0) continue;
        ++ended;
        lengths.push_back(g.lengthS);
        scores.push_back(g.score);
        ++ends[g.end];
        burstFlags.push_back(g.crashBurst ? 1 : 0);
        if (g.stuck) ++stuck;
        crash += g.lostToCrashes;
        ground += g.lostToGround;
        cat += g.lostToCat;
        mating += g.lostToMating;
        flight += g.lostToFlight;
        eaten += g.gainedByEating;
        meals += g.meals;
        played += g.playedS;
        onGround += g.groundS;
        if (g.matings > 0) ++mated;
        maxMultiplier = std::max(maxMultiplier, g.maxMultiplier);
        // Each game contributes one median, so a long game weighs no more than a short one in the
        // cruising figures. A game without flap or glide records contributes 0.
        speeds.push_back(median(g.flightSpeeds));
        heights.push_back(median(g.flightHeights));
    }
    // Energy is summed over all games before the shares are taken, so here games that lost more
    // weigh more.
    const double lost = crash + ground + cat + mating + flight;
    std::vector<double> matings;
    for (const GameFigures& g : games)
        if (g.playedS > 0) matings.push_back(g.matings);
    json endsJson = json::object();
    // Looking up a cause that never occurred adds it with 0, so all four keys are present for
    // text().
    for (const char* cause : {"crash", "hunger", "cat", "quit"})
        endsJson[cause] = share(ends[cause], ended);
    json steps = json::array();
    for (const auto& [first, retry] : kAttempts) {
        int reached = 0, passed = 0;
        std::vector<double> tries;
        for (const GameFigures& g : games) {
            if (!g.tutorialPlayed) continue;
            const auto shows = [&g](int n) {
                const auto it = g.stepShows.find(n);
                return it == g.stepShows.end() ? 0 : it->second;
            };
            // Retry 0 means that the attempt has no retry step. It must not be looked up, because
            // bubbles without a readable ID are counted under step 0. Step 3 shown once and step 4
            // twice make 3 tries.
            const int t = shows(first) + (retry ? shows(retry) : 0);
            if (t == 0) continue;
            ++reached;
            tries.push_back(t);
            // Passed when a later step came up.
            const int last = std::max(first, retry);  // a lambda cannot capture the bindings
            const bool later = std::any_of(g.stepShows.begin(), g.stepShows.end(),
                                           [last](const auto& s) { return s.first > last; });
            if (later || g.tutorialPassed) ++passed;
        }
        steps.push_back({{"step", first},
                         {"reached", reached},
                         {"passRate", share(passed, reached)},
                         {"triesMedian", median(tries)},
                         {"triesMax", tries.empty() ? 0 : *std::max_element(tries.begin(), tries.end())}});
    }
    // The lists of name and value pairs become JSON objects. Rates divide the seconds played by
    // 60: 90 energy eaten in 180 s is 30 a minute.
    return {
        {"label", label},
        {"games", ended},
        {"lengthS", quartileJson(quartilesOf(lengths))},
        {"longestS", lengths.empty() ? 0 : *std::max_element(lengths.begin(), lengths.end())},
        {"gamesPast20Min", std::count_if(lengths.begin(), lengths.end(), [](double s) { return s > 1200; })},
        {"endedBy", endsJson},
        {"endedByCrashBurst", share(std::count(burstFlags.begin(), burstFlags.end(), 1.0), ended)},
        {"endedStuckInObstacle", share(stuck, ended)},
        {"energyLost",
         {{"crashes", share(crash, lost)},
          {"groundHits", share(ground, lost)},
          {"cat", share(cat, lost)},
          {"mating", share(mating, lost)},
          {"flight", share(flight, lost)}}},
        {"energyGainedByEatingPerMinute", share(eaten, played / 60)},
        {"mealsPerMinute", share(meals, played / 60)},
        {"matingsPerGame", share(std::accumulate(matings.begin(), matings.end(), 0.0), ended)},
        {"gamesWithMating", share(mated, ended)},
        {"highestMultiplier", maxMultiplier},
        {"score", quartileJson(quartilesOf(scores))},
        {"cruisingSpeed", median(speeds)},
        {"cruisingHeight", median(heights)},
        {"timeOnGround", share(onGround, played)},
        {"tutorial",
         {{"played", tutorials}, {"passRate", share(tutorialsPassed, tutorials)}, {"steps", steps}}},
    };
}

std::string PlaytestReport::text() const {
    // Being const, j cannot add missing keys on lookup, and nlohmann requires them to exist, so a
    // key renamed in toJson has to be renamed here too.
    const json j = toJson();
    std::ostringstream s;
    s << std::fixed;
    // Both helpers format in a stream of their own, so their precision does not leak into the main
    // one. A share of 0.256 becomes "26 %".
    const auto pct = [](double v) {
        std::ostringstream p;
        p << std::fixed << std::setprecision(0) << v * 100 << " %";
        return p.str();
    };
    const auto q = [](const json& x, int digits) {
        std::ostringstream p;
        p << std::fixed << std::setprecision(digits) << x.at("median").get<double>() << " ("
          << x.at("q1").get<double>() << "-" << x.at("q3").get<double>() << ")";
        return p.str();
    };
    s << "playtest: " << j["label"].get<std::string>() << ", " << j["games"] << " games\n";
    s << "  game length, s, median (quartiles): " << q(j["lengthS"], 0) << "; longest "
      << std::setprecision(0) << j["longestS"].get<double>() << ", past 20 min: " << j["gamesPast20Min"]
      << "\n";
    const auto& e = j["endedBy"];
    s << "  ended by: crash " << pct(e["crash"]) << ", hunger " << pct(e["hunger"]) << ", cat "
      << pct(e["cat"]) << ", quit " << pct(e["quit"]) << "; by two crashes within 2 s "
      << pct(j["endedByCrashBurst"]) << ", stuck in an obstacle " << pct(j["endedStuckInObstacle"]) << "\n";
    const auto& l = j["energyLost"];
    s << "  energy lost to: crashes " << pct(l["crashes"]) << ", ground hits " << pct(l["groundHits"])
      << ", cat " << pct(l["cat"]) << ", mating " << pct(l["mating"]) << ", flight " << pct(l["flight"])
      << "; gained by eating " << std::setprecision(0) << j["energyGainedByEatingPerMinute"].get<double>()
      << " % a minute\n";
    // The precision stays set until changed, so the 2 digits hold for the matings as well, until
    // the next setprecision.
    s << "  meals a minute " << std::setprecision(2) << j["mealsPerMinute"].get<double>()
      << "; matings a game " << j["matingsPerGame"].get<double>() << ", games with one "
      << pct(j["gamesWithMating"]) << ", highest multiplier x" << j["highestMultiplier"] << "\n";
    s << "  score, median (quartiles): " << q(j["score"], 0) << "\n";
    s << "  cruising speed " << std::setprecision(0) << j["cruisingSpeed"].get<double>() << ", height "
      << j["cruisingHeight"].get<double>() << "; time on the ground " << pct(j["timeOnGround"]) << "\n";
    const auto& t = j["tutorial"];
    s << "  tutorial: played " << t["played"] << ", passed " << pct(t["passRate"]);
    // Steps that no tutorial reached are left out, as their pass rate of 0 would look like
    // failure.
    for (const auto& step : t["steps"])
        if (step["reached"].get<int>() > 0)
            s << "; " << step["step"] << ": " << pct(step["passRate"]) << " in " << std::setprecision(0)
              << step["triesMedian"].get<double>() << " tries";
    s << "\n";
    return s.str();
}

}  // namespace nimbrel

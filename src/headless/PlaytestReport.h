#pragma once
// The playtest report: how games went, computed from the gameplay records alone (the events
// stream of --events-out, one JSON object a line with "event", "levelTime" and "record"), so
// that the same report can be made from any run or study that kept those records.
//
// A game runs from its level-start record to its level-end record; records with Tutorial = 1
// belong to its tutorial. Energies are in percent of a full bar, as the records give them.

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace nimbrel {

// One game as its records tell it.
struct GameFigures {
    double lengthS = 0;        // from the first take-off (or the tutorial's end) to the end
    std::string end = "quit";  // "crash", "hunger", "cat" (energy ran out after it), or "quit"
    // Two or more crashes within the 2 s before the end; the frames of one collision (records
    // less than 0.25 s apart) are one crash.
    bool crashBurst = false;
    bool stuck = false;  // the raven never flew again after its last crash (stuck in the obstacle)
    double lostToCrashes = 0, lostToGround = 0, lostToCat = 0, lostToMating = 0, lostToFlight = 0;
    double gainedByEating = 0;
    int meals = 0;
    int matings = 0;
    int maxMultiplier = 1;
    double score = 0;  // final score: the score times the multiplier
    std::vector<double> flightSpeeds, flightHeights;
    double groundS = 0, playedS = 0;
    // The tutorial: for each step whose bubble was shown, how often; and whether it was
    // played to the end (its last bubble dismissed).
    bool tutorialPlayed = false, tutorialPassed = false;
    std::map<int, int> stepShows;
};

struct Quartiles {
    double q1 = 0, median = 0, q3 = 0;
};
Quartiles quartilesOf(std::vector<double> values);

struct PlaytestReport {
    std::string label;  // what was played, e.g. "novice, seeds 1-50"
    std::vector<GameFigures> games;

    // Reads a stream of records; lines without a record are skipped. Throws
    // std::runtime_error naming the line for text that is not JSON.
    static PlaytestReport fromEvents(std::istream& in, std::string label = {});

    nlohmann::json toJson() const;
    // The same figures for a person to read.
    std::string text() const;
};

// The figures of one game, from its records in order (level start to level end).
GameFigures figuresOf(const std::vector<nlohmann::json>& records);

}  // namespace nimbrel

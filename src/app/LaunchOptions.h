#pragma once
// What the nimbrel command line asks for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace nimbrel {

struct LaunchOptions {
    bool headless = false;
    bool fullscreen = false;
    std::optional<std::filesystem::path> script;         // headless input script
    std::uint64_t seed = 1;                              // seed of the game's random source
    std::optional<std::string> serverUrl;                // overrides the deployment settings
    std::optional<int> gameId;                           // overrides the deployment settings
    std::optional<std::filesystem::path> settingsFile;   // deployment settings file
    std::optional<std::filesystem::path> contentDir;     // the shipped files (default: the platform's)
    std::optional<std::filesystem::path> dataDir;        // stores and the embedded database
    std::optional<std::filesystem::path> eventsOut;      // JSON lines of every gameplay record
    std::optional<std::filesystem::path> screenshotDir;  // where script screenshots go
    std::optional<std::filesystem::path> frameTimes;     // one line per frame (src/app/FrameTimes.h)
    std::optional<std::filesystem::path> record;         // windowed: the journal of live play
    int frames = 0;                                      // headless without a script: run this long
    double netWaitLimitMs = 30000;                       // headless: longest wait for one request
    bool autopilot = false;                              // the autopilot plays
    int autopilotGames = 0;                              // autopilot: stop after this many games (0: never)
    double autopilotMinutes = 0;                         // autopilot: minutes of game time (0: no limit)
    std::optional<std::string> surveyTag;                // after login: put the survey of this tag
    std::optional<std::string> autopilotSkill;           // autopilot: the human mode of this skill
    bool autopilotTutorial = false;                      // the human mode plays the first game's tutorial
    int playtestGames = 0;                               // headless human games, then the playtest report
    std::optional<std::filesystem::path> playtestOut;    // the playtest report as JSON
};

}  // namespace nimbrel

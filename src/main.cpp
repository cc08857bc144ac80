// nimbrel: the game. In a window by default; headless on the manual clock for scripted runs.

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <random>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "src/app/Launcher.h"
#include "src/app/Playtest.h"
#include "src/headless/HeadlessScript.h"

// Parses the command line into one options object, rejects combinations that contradict each
// other, then hands over to exactly one of three runs: a report on an existing events file, a
// playtest, or the game itself. Returns 2 for a rejected combination, 1 for an exception caught
// from the run, and otherwise what the chosen run returned.
int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Every buffer of a megabyte or more (the atlases' pixels, 10 to 30 MB each, freed once
    // uploaded) goes back to the system when freed. By default glibc raises this threshold to
    // the size of each such buffer freed, so the next ones come from the heap and stay resident.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    nimbrel::LaunchOptions o;
    CLI::App cli{"Nimbrel: fly, land, eat and mate as a raven over an endless landscape."};
    // These are read as plain strings and copied into the options only when not empty, so an
    // option that was left out keeps whatever default the options object has.
    std::string script, server, settings, dataDir, eventsOut, screenshotDir, frameTimes;
    int gameId = 0;
    cli.add_flag("--fullscreen", o.fullscreen, "fill the screen");
    cli.add_flag("--headless", o.headless,
                 "no window and no audio device; the manual clock at 60 frames a second");
    cli.add_option("--script", script, "with --headless: the input script to play")->check(CLI::ExistingFile);
    cli.add_option("--frames", o.frames, "with --headless and no script: how many frames to run")
        ->check(CLI::NonNegativeNumber);
    // Optional rather than a number with a default, so that an explicit `--seed 0` can be told
    // from no seed at all.
    std::optional<std::uint64_t> seed;
    cli.add_option("--seed", seed,
                   "seed of the game's random source (default: 1 headless, a fresh one in a window); "
                   "every run prints its seed");
    std::string record;
    cli.add_option(
        "--record", record,
        "in a window: write every input event with its game time to this file as a headless "
        "script (the run is stepped and silent); play it back with --headless --script FILE --seed N");
    cli.add_option("--server", server, "base URL of the research server (default: the built-in one)");
    // Zero can stand for "not given" further down because the check refuses it as an input.
    cli.add_option("--game-id", gameId, "the game's id on the research server")->check(CLI::PositiveNumber);
    cli.add_option("--settings", settings, "deployment settings file (JSON)")->check(CLI::ExistingFile);
    cli.add_option("--data-dir", dataDir, "folder of the player's stores and the built-in server's database");
    cli.add_option("--events-out", eventsOut,
                   "write every gameplay record handed to the research server, and its answer, as JSON lines "
                   "to this file");
    cli.add_option("--screenshot-dir", screenshotDir, "with --headless: folder for the script's screenshots");
    cli.add_option("--frame-times", frameTimes,
                   "write each frame's wall time, in milliseconds, to this file (one line per frame)");
    cli.add_flag("--autopilot", o.autopilot, "the autopilot plays (see the README)");
    cli.add_option("--autopilot-games", o.autopilotGames, "with --autopilot: stop after this many games")
        ->check(CLI::NonNegativeNumber);
    cli.add_option(
           "--autopilot-minutes", o.autopilotMinutes,
           "with --autopilot: stop after the game under way once this many minutes of game time passed")
        ->check(CLI::NonNegativeNumber);
    std::string skill, playtestOut, playtestFrom;
    bool noTutorial = false;
    // The check limits the skill to these three words, which matters later because the word
    // becomes part of the default report's file name.
    cli.add_option("--autopilot-skill", skill,
                   "with --autopilot: play as a person of this skill would (novice, average or expert)")
        ->check(CLI::IsMember({"novice", "average", "expert"}));
    cli.add_flag("--autopilot-tutorial", o.autopilotTutorial,
                 "with --autopilot-skill: play the first game's tutorial as a new player would");
    cli.add_flag("--playtest-no-tutorial", noTutorial,
                 "with --playtest: switch the tutorial off instead of playing it in the first game");
    // A count of 0 means no playtest in all the tests below, so the check keeps it from being
    // typed.
    cli.add_option("--playtest", o.playtestGames,
                   "play this many games headless with --autopilot-skill, then print the playtest report")
        ->check(CLI::PositiveNumber);
    cli.add_option("--playtest-out", playtestOut,
                   "with --playtest or --playtest-report: write the report as JSON here");
    cli.add_option("--playtest-report", playtestFrom,
                   "print the playtest report of an events file (--events-out) and exit")
        ->check(CLI::ExistingFile);
    std::string surveyTag;
    cli.add_option("--survey", surveyTag,
                   "after login, put the research server's survey of this tag, then go on to the title");
    // The macro returns from main itself on a parse error or a help request, so nothing below runs
    // then. It also stands outside the try block, with its own messages and exit codes.
    CLI11_PARSE(cli, argc, argv);
    if (!surveyTag.empty()) o.surveyTag = surveyTag;
    if (!skill.empty()) o.autopilotSkill = skill;
    if (!playtestOut.empty()) o.playtestOut = playtestOut;
    // A playtest's players are new: they meet the tutorial in their first game.
    if (o.playtestGames > 0 && !noTutorial) o.autopilotTutorial = true;

    if (!script.empty()) o.script = script;
    if (!record.empty()) o.record = record;
    // An explicit seed wins. Without one, a headless run or a playtest gets 1 and so repeats,
    // while a window game draws a fresh value. The playtest has to be tested separately, since
    // `--playtest 5` does not set the headless flag.
    o.seed = seed ? *seed : (o.headless || o.playtestGames > 0) ? 1 : std::random_device{}();
    if (!server.empty()) o.serverUrl = server;
    if (gameId > 0) o.gameId = gameId;
    if (!settings.empty()) o.settingsFile = settings;
    if (!dataDir.empty()) o.dataDir = dataDir;
    if (!eventsOut.empty()) o.eventsOut = eventsOut;
    if (!screenshotDir.empty()) o.screenshotDir = screenshotDir;
    if (!frameTimes.empty()) o.frameTimes = frameTimes;
    // Only the flag itself counts here: `--script` with `--playtest` but without `--headless` is
    // refused too.
    if (o.script && !o.headless) {
        std::cerr << "nimbrel: --script needs --headless\n";
        return 2;
    }
    // A playtest is treated as headless even when the flag is absent, because it has no window
    // input to record.
    if (o.record && (o.headless || o.playtestGames > 0)) {
        std::cerr << "nimbrel: --record journals a game played in a window; it cannot go with --headless\n";
        return 2;
    }
    // A skill alone would have no player to apply to. The reverse is allowed: `--autopilot` may
    // run without a skill.
    if (o.autopilotSkill && !o.autopilot && o.playtestGames == 0) {
        std::cerr << "nimbrel: --autopilot-skill needs --autopilot or --playtest\n";
        return 2;
    }
    try {
        // The report comes first, so it wins when `--playtest` is given as well. It also precedes
        // the default file name below, so without `--playtest-out` it receives no output path.
        if (!playtestFrom.empty()) return nimbrel::playtestReport(playtestFrom, o.playtestOut, std::cout);
        if (o.playtestGames > 0) {
            // This must stay ahead of the default name, which dereferences the optional skill.
            if (!o.autopilotSkill) {
                std::cerr << "nimbrel: --playtest needs --autopilot-skill novice|average|expert\n";
                return 2;
            }
            // With skill novice the report goes to playtest-novice.json in the working directory,
            // so a later playtest of the same skill uses the same name.
            if (!o.playtestOut) o.playtestOut = "playtest-" + *o.autopilotSkill + ".json";
            return nimbrel::playtest(o, std::cout);
        }
        return nimbrel::launch(o);
    } catch (const std::exception& e) {
        std::cerr << "nimbrel: " << e.what() << '\n';
        return 1;
    }
}

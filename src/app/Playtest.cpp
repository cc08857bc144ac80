/*
 * Plays a headless run and condenses its event records into a report, or makes the report from an
 * events file that already exists. Both ways end in report(). playtest() first forces the options
 * of a self-playing run, and launch() must have returned 0 before the events are read.
 */
#include "src/app/Playtest.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "src/app/Launcher.h"
#include "src/headless/PlaytestReport.h"

namespace nimbrel {

namespace fs = std::filesystem;

namespace {

int report(const fs::path& events, const std::string& label, const std::optional<fs::path>& jsonOut,
           std::ostream& out) {
    std::ifstream in(events);
    if (!in) throw std::runtime_error("cannot read the events file " + events.string());
    const PlaytestReport r = PlaytestReport::fromEvents(in, label);
    out << r.text() << std::flush;
    if (jsonOut) {
        std::ofstream json(*jsonOut, std::ios::trunc);
        json << r.toJson().dump(2) << '\n';
        // Tested after the output, so a file that could not be opened ends here too.
        if (!json) throw std::runtime_error("cannot write the playtest report " + jsonOut->string());
    }
    return 0;
}

}  // namespace

int playtestReport(const fs::path& events, const std::optional<fs::path>& jsonOut, std::ostream& out) {
    return report(events, events.filename().string(), jsonOut, out);
}

int playtest(LaunchOptions o, std::ostream& out) {
    if (!o.autopilotSkill)
        throw std::runtime_error("--playtest needs --autopilot-skill novice|average|expert");
    o.headless = true;
    o.autopilot = true;
    o.autopilotGames = o.playtestGames;
    // A fresh player in a folder of its own, unless a data folder is given.
    std::optional<fs::path> scratch;
    if (!o.dataDir) {
        scratch = fs::temp_directory_path() / ("nimbrel-playtest-" + std::to_string(::getpid()) + "-" +
                                               *o.autopilotSkill + "-" + std::to_string(o.seed));
        fs::remove_all(*scratch);
        o.dataDir = *scratch;
    }
    // Needs dataDir settled above. In a scratch folder the events last only as long as the folder.
    if (!o.eventsOut) o.eventsOut = *o.dataDir / "playtest-events.jsonl";
    const int status = launch(o);
    const std::string label = *o.autopilotSkill + ", seed " + std::to_string(o.seed) + ", " +
                              std::to_string(o.playtestGames) + " games asked";
    // A failed run gives no report and hands on its own status.
    const int reported = status == 0 ? report(*o.eventsOut, label, o.playtestOut, out) : status;
    // Only now, since report() reads the events from this folder.
    if (scratch) fs::remove_all(*scratch);
    return reported;
}

}  // namespace nimbrel

// A long autopilot run: no crash, every record acknowledged by the server, and resident memory
// flat once the first game is over. Thirty minutes of game time by default (headless, that is
// well under a minute of real time); NIMBREL_SOAK_MINUTES sets another length.

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "E2eSupport.h"

namespace nimbrel::e2e {
namespace {

using Soak = E2eTest;

double soakMinutes() {
    const char* v = std::getenv("NIMBREL_SOAK_MINUTES");
    return v && *v ? std::atof(v) : 30;
}

TEST_F(Soak, LongAutopilotRunKeepsMemoryFlatAndEveryRecordAcknowledged) {
    const double minutes = soakMinutes();
    std::ostringstream m;
    m << minutes;
    Child game(autopilotRun({"--autopilot-minutes", m.str()}), quietSanitizer());

    // Resident memory each simulated minute, and how many games had ended by then.
    struct Sample {
        int minute;
        long kb;
        int gamesOver;
    };
    std::vector<Sample> samples;
    int gamesOver = 0;
    // A minute of game time takes about a second: a silence of minutes means a hung run.
    while (auto line = game.readLine(120)) {
        if (line->rfind("autopilot: minute ", 0) == 0)
            samples.push_back({std::stoi(between(*line, "minute ", ":")),
                               std::stol(between(*line, "resident memory ", " kB")), gamesOver});
        else if (line->find("autopilot: game ") != std::string::npos &&
                 line->find(" over") != std::string::npos)
            ++gamesOver;
    }
    ASSERT_EQ(game.finish(1), 0) << game.transcript();
    EXPECT_NE(game.transcript().find("autopilot: done:"), std::string::npos) << game.transcript();
    EXPECT_GE(gamesOver, 2);
    ASSERT_GE(samples.size(), static_cast<std::size_t>(minutes));

    std::cout << "resident memory by simulated minute (kB):";
    for (const Sample& s : samples)
        std::cout << ' ' << s.minute << ':' << s.kb;
    std::cout << '\n';
    // After the first game: no more than a little above the first reading taken then.
    const auto first =
        std::find_if(samples.begin(), samples.end(), [](const Sample& s) { return s.gamesOver >= 1; });
    ASSERT_NE(first, samples.end()) << "no minute passed after the first game";
    ASSERT_GE(samples.end() - first, 2) << "too few minutes after the first game to judge";
    long highest = 0;
    for (auto s = first; s != samples.end(); ++s)
        highest = std::max(highest, s->kb);
    const long allowance = std::max(16L * 1024, first->kb / 10);
    EXPECT_LE(highest - first->kb, allowance)
        << "grew from " << first->kb << " kB at minute " << first->minute << " to " << highest << " kB";

    const EventsStreamFile events(dir / "events.jsonl");
    EXPECT_EQ(events.taken().size(), events.all().size()) << "every record was answered by the server";
    EXPECT_TRUE(sameRecords(events.taken(), exportedEvents(dir / "data" / "research.sqlite")));
}

}  // namespace
}  // namespace nimbrel::e2e

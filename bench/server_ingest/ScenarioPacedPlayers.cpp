// [1] A study at full size: 1,000 players on keep-alive connections, each posting a record every
// 200 ms (5,000 records/s) for 10 s, on SQLite. Latency counts from each record's scheduled send
// time; afterwards every acknowledged record must be in the store exactly once.

#include "Crowd.h"
#include "CrowdFigures.h"
#include "FigureLine.h"
#include "Labels.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"
#include "ServerProcess.h"
#include "StoredRecords.h"
#include "Study.h"
#include "Waiting.h"

namespace ingest {

void runPacedPlayers(BenchContext& ctx) {
    constexpr std::size_t kPlayers = 1000;
    constexpr std::size_t kRecords = 50;  // 10 s
    namespace L = labels;

    const std::string location = ctx.freshSqlite("paced");
    ServerProcess server(location, HashCost::Minimal);
    const ServerAddress address(server.port());
    const auto protocol = studyProtocol();
    const auto logins =
        logInAll(protocol, address, players(kPlayers), kLoginLanes, Clock::now() + kLoginTime);
    const std::size_t loggedIn = countOf(logins, LoginResult::Accepted);

    SendPlan plan;
    Clock::time_point end;
    std::vector<SendTally> tallies;
    {
        IoThreads io(kIoThreads);
        Crowd crowd(io, protocol, logins, {&address}, kRecords, kRecords);
        crowd.connect(Clock::now() + kConnectTime);
        plan = pacedPlan(Clock::now() + 50ms, kPlayerInterval, kRecords);
        crowd.start(plan, kPlayerInterval);
        waitUntil(plan.lastSend + kPlayerInterval + kGrace,
                  [&] { return crowd.finished() || server.killedForMemory(); });
        end = Clock::now();
        io.stop();
        tallies = crowd.tallies();
    }  // the connections close here, before the server is asked to stop
    const auto f = pacedFigures(tallies, plan.start, plan.lastSend + kPlayerInterval, end);
    const std::size_t unacknowledged = f.due - f.acknowledged;
    const std::size_t errorCount = errors(tallies) + (kPlayers - loggedIn);
    const bool killed = server.killedForMemory();
    server.stop();
    const auto r = reconcile(acknowledgedIds(tallies), storedRecords(location));

    FigureLine line(L::kPacedPlayers);
    line.add(L::kP50, f.latency.p50, "%.1f ms")
        .add(L::kP99, f.latency.p99, "%.1f ms")
        .add(L::kMax, f.latency.max, "%.1f ms")
        .add(L::kErrors, static_cast<double>(errorCount), "%.0f")
        .add(L::kUnacknowledged, static_cast<double>(unacknowledged), "%.0f")
        .note("of " + std::to_string(f.due) + " due; " + ofTotal(loggedIn, kPlayers) + " logged in")
        .add(L::kLost, static_cast<double>(r.lost), "%.0f")
        .add(L::kStoredTwice, static_cast<double>(r.storedTwice), "%.0f");
    if (killed) line.note("server killed: its memory passed 1 GiB");
    line.print(
        "p99 < 50 ms, 0 errors, 0 unacknowledged, each acknowledged record stored once",
        f.latency.p99 < 50 && errorCount == 0 && unacknowledged == 0 && r.lost == 0 && r.storedTwice == 0);
}

}  // namespace ingest

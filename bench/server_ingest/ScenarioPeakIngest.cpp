// [2] Peak durable ingest on SQLite: 64 clients posting records as fast as the answers come for
// 5 s, against the raw insert of the same rows into the same SQLite setup (one prepared statement,
// one transaction), measured right after it in the same run.

#include "Crowd.h"
#include "CrowdFigures.h"
#include "FigureLine.h"
#include "Labels.h"
#include "RawInsert.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"
#include "ServerProcess.h"
#include "Study.h"
#include "Waiting.h"

namespace ingest {

void runPeakIngest(BenchContext& ctx) {
    constexpr std::size_t kClients = 64;
    constexpr auto kLength = 5s;
    constexpr std::size_t kMaxRecords = 500000;  // per client: more than 5 s can take
    constexpr std::size_t kRawRows = 200000;
    namespace L = labels;

    const std::string location = ctx.freshSqlite("peak");
    ServerProcess server(location, HashCost::Minimal);
    const ServerAddress address(server.port());
    const auto protocol = studyProtocol();
    const auto logins =
        logInAll(protocol, address, players(kClients), kLoginLanes, Clock::now() + kLoginTime);

    SendPlan plan;
    std::vector<SendTally> tallies;
    {
        IoThreads io(kIoThreads);
        // Bodies are built one ahead of each request, while the one before waits for its answer.
        Crowd crowd(io, protocol, logins, {&address}, kMaxRecords, 1);
        crowd.connect(Clock::now() + kConnectTime);
        plan = flatOutPlan(Clock::now() + 50ms, kLength);
        crowd.start(plan);
        waitUntil(plan.lastSend + kGrace, [&] { return crowd.finished() || server.killedForMemory(); });
        io.stop();
        tallies = crowd.tallies();
    }  // the connections close here, before the server is asked to stop
    const double http = acknowledgedPerSecond(tallies, plan.start, plan.lastSend);
    const std::size_t errorCount = errors(tallies);
    const bool killed = server.killedForMemory();
    server.stop();

    const double raw = rawInsertRate(ctx.dir(), kRawRows);
    const double ratio = http / raw;
    FigureLine line(L::kPeakIngest);
    line.add(L::kHttpRate, http, "%.0f records/s")
        .add(L::kRawRate, raw, "%.0f records/s")
        .add(L::kRatio, ratio, "%.3f")
        .add(L::kErrors, static_cast<double>(errorCount), "%.0f")
        .note(ofTotal(countOf(logins, LoginResult::Accepted), kClients) + " clients logged in");
    if (killed) line.note("server killed: its memory passed 1 GiB");
    line.print("ratio >= 0.25", ratio >= 0.25);
}

}  // namespace ingest

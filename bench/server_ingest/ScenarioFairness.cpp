// [5] Fairness: 128 keep-alive connections start posting as fast as they can at the same moment;
// how long each waits for its first answer. A server that serves some connections to the end
// before it looks at the others makes the rest wait for ever: they count with the whole bound.

#include <algorithm>

#include "Crowd.h"
#include "CrowdFigures.h"
#include "FigureLine.h"
#include "Labels.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"
#include "ServerProcess.h"
#include "Study.h"
#include "Waiting.h"

namespace ingest {

void runFairness(BenchContext& ctx) {
    constexpr std::size_t kClients = 128;
    constexpr auto kBound = 5s;
    constexpr std::size_t kMaxRecords = 500000;
    namespace L = labels;

    const std::string location = ctx.freshSqlite("fairness");
    ServerProcess server(location, HashCost::Minimal);
    const ServerAddress address(server.port());
    const auto protocol = studyProtocol();
    const auto logins =
        logInAll(protocol, address, players(kClients), kLoginLanes, Clock::now() + kLoginTime);

    Clock::time_point t0;
    std::vector<SendTally> tallies;
    {
        IoThreads io(kIoThreads);
        Crowd crowd(io, protocol, logins, {&address}, kMaxRecords, 1);
        crowd.connect(Clock::now() + kConnectTime);
        t0 = Clock::now() + 50ms;
        crowd.start(flatOutPlan(t0, kBound));
        waitUntil(t0 + kBound,
                  [&] { return crowd.live().answeredOnce.load() == kClients || server.killedForMemory(); });
        io.stop();
        tallies = crowd.tallies();
    }  // the connections close here, before the server is asked to stop

    std::vector<double> firstMs;
    std::size_t never = 0;
    for (const SendTally& t : tallies) {
        if (t.hasAnswer) {
            firstMs.push_back(std::chrono::duration<double, std::milli>(t.firstAnswer - t0).count());
        } else {
            ++never;
            firstMs.push_back(std::chrono::duration<double, std::milli>(kBound).count());
        }
    }
    const auto first = summarize(firstMs);
    const bool killed = server.killedForMemory();
    server.stop();

    FigureLine line(L::kFairness);
    line.add(L::kFirstMedian, first.p50, "%.1f ms")
        .add(L::kFirstMax, first.max, never > 0 ? "%.0f ms (the bound)" : "%.1f ms")
        .add(L::kNeverAnswered, static_cast<double>(never), "%.0f")
        .note("within " + std::to_string(std::chrono::seconds(kBound).count()) + " s; " +
              ofTotal(countOf(logins, LoginResult::Accepted), kClients) + " logged in");
    if (killed) line.note("server killed: its memory passed 1 GiB");
    line.print("every connection answered within 100 ms", never == 0 && first.max <= 100);
}

}  // namespace ingest

// [6] 200 players log in at the same moment, each on a connection of its own, with the
// server's real argon2id cost, while 100 players play (a record every 200 ms each). The players'
// latency over the records scheduled while the logins were under way; every login must be
// answered, accepted or refused with the uniform failure that means busy, and none may hang.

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

void runLoginBurst(BenchContext& ctx) {
    constexpr std::size_t kPlayers = 100;
    constexpr std::size_t kBurst = BenchContext::kArrivals;
    constexpr auto kWarmUp = 1s;
    constexpr auto kLoginBound = 12s;  // a login not answered by then hangs
    constexpr auto kMinWindow = 1s;
    namespace L = labels;

    const std::string location = ctx.freshSqlite("logins");
    ServerProcess server(location, HashCost::Interactive);
    const ServerAddress address(server.port());
    const auto protocol = studyProtocol();
    const auto logins =
        logInAll(protocol, address, players(kPlayers), kLoginLanes, Clock::now() + kLoginTime);
    const std::size_t loggedIn = countOf(logins, LoginResult::Accepted);
    const auto records = static_cast<std::size_t>((kWarmUp + kLoginBound) / kPlayerInterval) + 1;

    Clock::time_point burstStart, burstEnd, end;
    std::vector<SendTally> tallies;
    std::vector<LoginOutcome> outcomes;
    {
        IoThreads io(kIoThreads);
        Crowd crowd(io, protocol, logins, {&address}, records, records);
        crowd.connect(Clock::now() + kConnectTime);
        const SendPlan plan = pacedPlan(Clock::now() + 50ms, kPlayerInterval, records);
        crowd.start(plan, kPlayerInterval);

        std::this_thread::sleep_until(plan.start + kWarmUp);
        Logins burst(io, protocol, address, arrivals(kBurst), kBurst);
        burstStart = Clock::now();
        burst.start();
        waitUntil(burstStart + kLoginBound, [&] { return burst.done() || server.killedForMemory(); });
        burstEnd = std::max(Clock::now(), burstStart + kMinWindow);
        waitUntil(plan.lastSend + kPlayerInterval + kGrace,
                  [&] { return crowd.finished() || server.killedForMemory(); });
        end = Clock::now();
        io.stop();
        tallies = crowd.tallies();
        outcomes = burst.outcomes();
    }  // the connections close here, before the server is asked to stop
    const auto f = pacedFigures(tallies, burstStart, burstEnd, end);
    const std::size_t accepted = countOf(outcomes, LoginResult::Accepted);
    const std::size_t busy = countOf(outcomes, LoginResult::Busy);
    const std::size_t hung = countOf(outcomes, LoginResult::Unanswered);
    const std::size_t lost = countOf(outcomes, LoginResult::ConnectionLost);
    const std::size_t refused = countOf(outcomes, LoginResult::Refused);
    const std::size_t errorCount = errors(tallies) + (kPlayers - loggedIn);
    const bool killed = server.killedForMemory();
    server.stop();

    FigureLine line(L::kLoginBurst);
    line.add(L::kP50, f.latency.p50, "%.1f ms")
        .add(L::kP99, f.latency.p99, "%.1f ms")
        .add(L::kMax, f.latency.max, "%.1f ms")
        .add(L::kErrors, static_cast<double>(errorCount), "%.0f")
        .add(L::kUnacknowledged, static_cast<double>(f.due - f.acknowledged), "%.0f")
        .note("of " + std::to_string(f.due) + " due while the logins ran, " +
              std::to_string(
                  std::chrono::duration_cast<std::chrono::milliseconds>(burstEnd - burstStart).count()) +
              " ms")
        .add(L::kLoginsAnswered, static_cast<double>(accepted + busy), "%.0f")
        .note(std::to_string(accepted) + " accepted, " + std::to_string(busy) + " busy, " +
              std::to_string(refused) + " refused otherwise, " + std::to_string(lost) + " connections lost")
        .add(L::kLoginsHung, static_cast<double>(hung), "%.0f")
        .note("unanswered " + std::to_string(std::chrono::seconds(kLoginBound).count()) +
              " s or more after the burst");
    if (killed) line.note("server killed: its memory passed 1 GiB");
    line.print("players' p99 < 100 ms, all 200 logins answered (accepted or busy), none hung",
               f.latency.p99 < 100 && accepted + busy == kBurst && hung == 0);
}

}  // namespace ingest

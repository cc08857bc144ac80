// [3] and [4]: hostile connections beside 100 players (a record every 200 ms each). [3]: 500
// connections that send their request header a byte a second. [4]: 4 connections that send
// endless headers as fast as the server reads them, for 20 s, while the server's resident memory
// is watched. The players' latency counts from each record's scheduled time, over the records
// scheduled while the attack ran.

#include <algorithm>

#include "Crowd.h"
#include "CrowdFigures.h"
#include "EndlessRequest.h"
#include "FigureLine.h"
#include "Labels.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"
#include "ServerProcess.h"
#include "Study.h"
#include "Waiting.h"

namespace ingest {
namespace {

namespace L = labels;

constexpr std::size_t kPlayers = 100;
// The memory baseline is read at the end of this second, with the players already connected and
// posting, so their own cost stays out of the growth figure.
constexpr auto kWarmUp = 1s;  // players alone, before the attack starts

// What one attack left to report. The two memory readings are empty when the server's memory could
// not be read at that moment, and errors also counts the players who never logged in.
struct AttackRun {
    PacedFigures players;
    std::size_t errors = 0;
    std::size_t loggedIn = 0;
    EndlessTally attackers;
    bool killed = false;
    std::optional<ProcessMemory> before, after;
    std::uint64_t peakResident = 0;  // the most seen while the attack ran
};

// Runs the players for the whole time and the attackers from the end of the warm-up, all on one
// event loop against one server. The main thread meanwhile samples the server's memory, then waits
// for the players' last answers before it collects the tallies.
AttackRun runAttack(BenchContext& ctx, const char* name, std::size_t attackers, EndlessPlan attack,
                    Clock::duration length) {
    const std::string location = ctx.freshSqlite(name);
    ServerProcess server(location, HashCost::Minimal);
    const ServerAddress address(server.port());
    const auto protocol = studyProtocol();
    const auto logins =
        logInAll(protocol, address, players(kPlayers), kLoginLanes, Clock::now() + kLoginTime);
    // Enough records to keep the players posting through warm-up and attack. For a 10 s attack
    // that is 11 s / 200 ms + 1 = 56, the last one scheduled 11 s after the first; for 20 s it is
    // 106.
    const auto records = static_cast<std::size_t>((kWarmUp + length) / kPlayerInterval) + 1;

    AttackRun run;
    run.loggedIn = countOf(logins, LoginResult::Accepted);
    Clock::time_point attackStart, attackEnd, end;
    std::vector<SendTally> tallies;
    {
        IoThreads io(kIoThreads);
        Crowd crowd(io, protocol, logins, {&address}, records, records);
        crowd.connect(Clock::now() + kConnectTime);
        const SendPlan plan = pacedPlan(Clock::now() + 50ms, kPlayerInterval, records);
        crowd.start(plan, kPlayerInterval);

        std::this_thread::sleep_until(plan.start + kWarmUp);
        run.before = server.memory();
        // Declared after io, so the attackers are released before the event loop whose context
        // they were given.
        std::vector<std::shared_ptr<EndlessRequest>> hostile;
        for (std::size_t i = 0; i < attackers; ++i) {
            hostile.push_back(std::make_shared<EndlessRequest>(io.context(), address, attack));
            hostile.back()->start();
        }
        // Taken once all attackers have been started, so no record scheduled while they were still
        // being launched enters the latency figures.
        attackStart = Clock::now();
        attackEnd = attackStart + length;
        // A kill by the watchdog ends the sampling early, but attackEnd keeps its planned value.
        // Samples are about 50 ms apart, so a shorter spike can go unseen.
        while (Clock::now() < attackEnd && !server.killedForMemory()) {
            if (const auto m = server.memory())
                run.peakResident = std::max(run.peakResident, m->residentBytes);
            std::this_thread::sleep_for(50ms);
        }
        // Read while the attackers' objects still exist and before the loop is stopped, so what
        // the server holds for them at the end of the attack is part of the reading.
        run.after = server.memory();
        waitUntil(plan.lastSend + kPlayerInterval + kGrace,
                  [&] { return crowd.finished() || server.killedForMemory(); });
        end = Clock::now();
        // The loop is stopped before any tally is read, the crowd's and the attackers' alike.
        io.stop();
        tallies = crowd.tallies();
        for (const auto& h : hostile) {
            run.attackers.connections += h->tally().connections;
            run.attackers.endedByServer += h->tally().endedByServer;
            run.attackers.bytesSent += h->tally().bytesSent;
        }
    }  // the connections close here, before the server is asked to stop
    run.players = pacedFigures(tallies, attackStart, attackEnd, end);
    // Each player without a login adds one error: with 97 of 100 logged in, 3 come on top of the
    // errors in the tallies.
    run.errors = errors(tallies) + (kPlayers - run.loggedIn);
    run.killed = server.killedForMemory();
    server.stop();
    return run;
}

// Adds the figures both attacks report about the players and returns the same line, so the caller
// can chain its own note about the attackers.
FigureLine& addPlayers(FigureLine& line, const AttackRun& run) {
    return line.add(L::kP50, run.players.latency.p50, "%.1f ms")
        .add(L::kP99, run.players.latency.p99, "%.1f ms")
        .add(L::kMax, run.players.latency.max, "%.1f ms")
        .add(L::kErrors, static_cast<double>(run.errors), "%.0f")
        .add(L::kUnacknowledged, static_cast<double>(run.players.due - run.players.acknowledged), "%.0f")
        .note("of " + std::to_string(run.players.due) + " due; " + ofTotal(run.loggedIn, kPlayers) +
              " players logged in");
}

}  // namespace

void runSlowClients(BenchContext& ctx) {
    const auto run = runAttack(ctx, "slow", 500, EndlessPlan{1, 1s}, 10s);
    FigureLine line(L::kSlowClients);
    addPlayers(line, run).note(std::to_string(run.attackers.connections) + " slow connections opened, " +
                               std::to_string(run.attackers.endedByServer) + " ended by the server");
    if (run.killed) line.note("server killed: its memory passed 1 GiB");
    line.print("players' p99 < 50 ms", run.players.latency.p99 < 50);
}

// Each attacker sends pieces of 64 KiB with no pause between them. The memory growth is worked out
// differently when the server was killed, since its final size is then unknown.
void runHeaderFloods(BenchContext& ctx) {
    const auto run = runAttack(ctx, "flood", 4, EndlessPlan{64 * 1024, Clock::duration::zero()}, 20s);
    FigureLine line(L::kHeaderFloods);
    // Decimal megabytes, so the 1 GiB ceiling counts as 1073.7 MB here.
    constexpr double kMB = 1e6;
    const auto resident = [](const std::optional<ProcessMemory>& m) {
        return m ? static_cast<double>(m->residentBytes) : 0.0;
    };
    std::optional<double> growth;
    // The watchdog kills only above the ceiling, so the ceiling minus the baseline is a lower
    // bound, printed as "or more". From a baseline of 20 MB it gives 1053.7 MB.
    if (run.killed)
        growth = (static_cast<double>(ServerProcess::kMemoryCeilingBytes) - resident(run.before)) / kMB;
    else if (run.before && run.after)
        growth = (resident(run.after) - resident(run.before)) / kMB;
    if (growth)
        line.add(L::kGrowth, *growth, run.killed ? "%.1f MB or more (killed at 1 GiB)" : "%.1f MB");
    else
        line.missing(L::kGrowth, "the server's memory could not be read");
    // The final reading comes after the last sample and may exceed it, hence the maximum of both.
    // If that reading is missing it counts as 0 and the samples decide.
    if (run.before)
        line.add(
            L::kPeakGrowth,
            (std::max(static_cast<double>(run.peakResident), resident(run.after)) - resident(run.before)) /
                kMB,
            "%.1f MB");
    addPlayers(line, run).note(std::to_string(run.attackers.bytesSent / 1000000) +
                               " MB of header sent over " + std::to_string(run.attackers.connections) +
                               " connections, " + std::to_string(run.attackers.endedByServer) +
                               " ended by the server");
    if (run.killed) line.note("server killed: its memory passed 1 GiB");
    // An unknown growth fails the check, so a run whose memory could not be measured does not pass
    // on latency alone.
    line.print("memory growth < 50 MB, players' p99 < 50 ms",
               growth && *growth < 50 && !run.killed && run.players.latency.p99 < 50);
}

}  // namespace ingest

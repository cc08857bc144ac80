// [8] Crash safety: 12 clients post 12,000 records (1,000 each, as fast as the answers come)
// while the server process is killed with SIGKILL 10 times, spread over the run, and started
// again each time on a new port. A client that lost an answer reconnects and sends the same
// record again with the identical Data text, as the game does. Afterwards no acknowledged record
// may be missing, none may be stored twice, and the engine's own check must find nothing.

#include <memory>

#include "Crowd.h"
#include "CrowdFigures.h"
#include "FigureLine.h"
#include "Labels.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"
#include "ServerProcess.h"
#include "StoredRecords.h"
#include "Study.h"

namespace ingest {
namespace {

constexpr std::size_t kClients = 12;
constexpr std::size_t kRecordsEach = 1000;
constexpr std::size_t kRecords = kClients * kRecordsEach;
constexpr std::size_t kKills = 10;
constexpr auto kBound = 90s;

void runCrashes(const char* label, const std::string& location) {
    namespace L = labels;
    auto server = std::make_unique<ServerProcess>(location, HashCost::Minimal);
    ServerAddress address(server->port());
    const auto protocol = studyProtocol();
    const auto logins =
        logInAll(protocol, address, players(kClients), kLoginLanes, Clock::now() + kLoginTime);

    std::size_t kills = 0;
    std::string failure;
    std::vector<SendTally> tallies;
    {
        IoThreads io(kIoThreads);
        Crowd crowd(io, protocol, logins, {&address}, kRecordsEach, kRecordsEach);
        crowd.connect(Clock::now() + kConnectTime);
        const auto t0 = Clock::now();
        crowd.start(flatOutPlan(t0, kBound));
        while (Clock::now() < t0 + kBound && !crowd.finished()) {
            // The k-th kill once k/11 of the records are acknowledged: spread evenly over the run.
            if (kills < kKills && crowd.live().acknowledged.load() >= (kills + 1) * kRecords / (kKills + 1)) {
                server->kill();
                server.reset();
                try {
                    server = std::make_unique<ServerProcess>(location, HashCost::Minimal);
                } catch (const std::exception& e) {
                    failure = e.what();
                    break;
                }
                address.setPort(server->port());
                ++kills;
            }
            std::this_thread::sleep_for(1ms);
        }
        io.stop();
        tallies = crowd.tallies();
    }  // the connections close here, before the server is asked to stop
    if (server) server->stop();
    if (!failure.empty()) throw std::runtime_error("the server did not start again: " + failure);

    const auto acked = acknowledgedIds(tallies);
    std::size_t resent = 0, refused = 0;
    for (const SendTally& t : tallies) {
        resent += t.lostAnswers;
        refused += t.refused;
    }
    const auto r = reconcile(acked, storedRecords(location));
    std::string why;
    const auto problems = integrityProblems(location, why);

    FigureLine line(label);
    line.add(L::kKills, static_cast<double>(kills), "%.0f")
        .add(L::kAcknowledged, static_cast<double>(acked.size()), "%.0f")
        .note("of " + std::to_string(kRecords) + "; " + std::to_string(refused) + " refused; " +
              std::to_string(resent) + " requests sent again after a lost answer")
        .add(L::kLost, static_cast<double>(r.lost), "%.0f")
        .add(L::kStoredTwice, static_cast<double>(r.storedTwice), "%.0f");
    if (problems)
        line.add(L::kIntegrity, static_cast<double>(*problems), "%.0f");
    else
        line.missing(L::kIntegrity, why);
    line.print("10 kills, all acknowledged, 0 lost, 0 stored twice, 0 integrity problems",
               kills == kKills && acked.size() == kRecords && r.lost == 0 && r.storedTwice == 0 && problems &&
                   *problems == 0);
}

}  // namespace

void runCrashesSqlite(BenchContext& ctx) {
    runCrashes(labels::kCrashSqlite, ctx.freshSqlite("crashes"));
}

void runCrashesPostgres(BenchContext& ctx) {
    const std::string location = ctx.postgres().freshSchema("bench_crashes");
    prepareStudy(location, kClients, 0);
    runCrashes(labels::kCrashPostgres, location);
}

}  // namespace ingest

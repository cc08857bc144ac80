// [7] PostgreSQL: 256 clients posting as fast as the answers come for 5 s, to one server process,
// to two processes behind the load balancer (scripts/lb-front), and to two processes with the
// clients spread over both ports. Each configuration on a schema of its own.
//
// Several processes are there to add machines. So where this machine has the cores, each server
// process runs on cores of its own, as on a machine of its own, and the database, the balancer
// and the load generator share the others; on fewer cores everything shares them all.

#include <memory>

#include "CpuSlices.h"
#include "Crowd.h"
#include "CrowdFigures.h"
#include "FigureLine.h"
#include "Labels.h"
#include "LoadBalancer.h"
#include "ScenarioSupport.h"
#include "Scenarios.h"
#include "ServerProcess.h"
#include "Study.h"
#include "Waiting.h"

namespace ingest {
namespace {

constexpr std::size_t kClients = 256;
constexpr auto kLength = 5s;
constexpr std::size_t kMaxRecords = 500000;

enum class Front { None, Balancer };

// Records per second with `processes` server processes on a fresh schema.
double measure(BenchContext& ctx, const std::string& schema, int processes, Front front,
               const std::optional<std::filesystem::path>& balancerScript,
               const std::optional<CpuSlices>& cpus) {
    const std::string location = ctx.postgres().freshSchema(schema);
    prepareStudy(location, kClients, 0);
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<std::unique_ptr<ServerAddress>> ports;
    for (int i = 0; i < processes; ++i) {
        servers.push_back(
            std::make_unique<ServerProcess>(location, HashCost::Minimal, cpus ? cpus->servers[i] : Cores{}));
        ports.push_back(std::make_unique<ServerAddress>(servers.back()->port()));
    }
    std::unique_ptr<LoadBalancer> balancer;
    std::vector<const ServerAddress*> addresses;
    if (front == Front::Balancer) {
        std::vector<std::uint16_t> backends;
        for (const auto& s : servers)
            backends.push_back(s->port());
        balancer = std::make_unique<LoadBalancer>(*balancerScript, ctx.dir() / ("lb-" + schema), backends);
        ports.push_back(std::make_unique<ServerAddress>(balancer->port()));
        addresses.push_back(ports.back().get());
    } else {
        for (const auto& p : ports)
            addresses.push_back(p.get());
    }

    const auto protocol = studyProtocol();
    const auto logins =
        logInAll(protocol, *addresses.front(), players(kClients), kLoginLanes, Clock::now() + kLoginTime);
    const auto anyKilled = [&] {
        for (const auto& s : servers)
            if (s->killedForMemory()) return true;
        return false;
    };
    SendPlan plan;
    std::vector<SendTally> tallies;
    {
        IoThreads io(kIoThreads);
        Crowd crowd(io, protocol, logins, addresses, kMaxRecords, 1);
        crowd.connect(Clock::now() + kConnectTime);
        plan = flatOutPlan(Clock::now() + 50ms, kLength);
        crowd.start(plan);
        waitUntil(plan.lastSend + kGrace, [&] { return crowd.finished() || anyKilled(); });
        io.stop();
        tallies = crowd.tallies();
    }  // the connections close here, before the servers are asked to stop
    if (anyKilled()) throw std::runtime_error("a server process was killed: its memory passed 1 GiB");
    balancer.reset();
    for (auto& s : servers)
        s->stop();
    return acknowledgedPerSecond(tallies, plan.start, plan.lastSend);
}

}  // namespace

void runPostgres(BenchContext& ctx) {
    namespace L = labels;
    const auto script = LoadBalancer::script();
    const auto cpus = sliceCpus(2);
    std::optional<PinnedThread> pinned;
    std::string sharing = "every process on the same cores (too few to give each server its own)";
    if (cpus) {
        // The threads and processes this thread starts from now on stay off the servers' cores.
        pinned.emplace(cpus->rest);
        // The cluster's processes keep their cores; those it starts for new connections inherit.
        const auto postmaster = ctx.postgres().postmaster();
        const bool database = postmaster && pinProcessTree(*postmaster, cpus->rest);
        sharing = "each server process on " + std::to_string(cpus->servers[0].size()) +
                  " cores of its own; the clients, the balancer" + (database ? " and the database" : "") +
                  " on the other " + std::to_string(cpus->rest.size()) +
                  (database ? "" : " (the database is not this run's: not pinned)");
    }
    const double one = measure(ctx, "bench_one", 1, Front::None, script, cpus);
    std::optional<double> balanced;
    std::string balancedWhy = "no scripts/lb-front";
    if (script) {
        try {
            balanced = measure(ctx, "bench_balanced", 2, Front::Balancer, script, cpus);
        } catch (const std::exception& e) {
            balancedWhy = e.what();
        }
    }
    const double spread = measure(ctx, "bench_two", 2, Front::None, script, cpus);

    FigureLine line(L::kPostgres);
    line.add(L::kOneProcess, one, "%.0f records/s");
    if (balanced)
        line.add(L::kTwoBalanced, *balanced, "%.0f records/s")
            .add(L::kRatioBalanced, *balanced / one, "%.2f");
    else
        line.missing(L::kTwoBalanced, balancedWhy).missing(L::kRatioBalanced, balancedWhy);
    line.add(L::kTwoSpread, spread, "%.0f records/s").add(L::kRatioSpread, spread / one, "%.2f");
    line.note(sharing);
    line.print("ratio balanced (two processes / one) >= 1.6",
               balanced ? std::optional<bool>(*balanced / one >= 1.6) : std::nullopt);
}

}  // namespace ingest

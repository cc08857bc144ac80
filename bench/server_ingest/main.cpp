// bench_server_ingest: the research server under a study's load, over loopback, with the server
// in a child process of its own (this program run with --serve) so that its memory can be read
// and it can be killed. The load generator speaks the real protocol (encrypted Data, ApiKey) from
// a Boost.Asio event loop on a few threads, so a thousand keep-alive connections cost no thread
// each. Every scenario is bounded in count and time and prints one result line with its goal:
//   [1] 1,000 players posting a record every 200 ms for 10 s (SQLite): latency from the scheduled
//       send time, errors, unacknowledged records, each acknowledged record stored exactly once
//   [2] peak durable ingest of 64 clients flat out (SQLite) against the raw insert of the same rows
//   [3] the players' latency beside 500 connections that send a byte a second
//   [4] the server's memory growth and the players' latency beside 4 endless-header floods
//   [5] how long each of 128 connections posting flat out waits for its first answer
//   [6] the players' latency while 200 logins at the real argon2id cost arrive at once
//   [7] PostgreSQL: one server process against two behind the load balancer (and without it)
//   [8] acknowledged records lost or stored twice across 10 SIGKILLs, SQLite and PostgreSQL
// PostgreSQL runs on a throw-away cluster (scripts/pg-test-cluster) or NIMBREL_BENCH_PG_URL.
//
//   bench_server_ingest [--only 1,3,...]
//   bench_server_ingest --serve LOCATION [--hash-cost minimal|interactive]   (the server side)

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FigureLine.h"
#include "Labels.h"
#include "Scenarios.h"
#include "ServeChild.h"

namespace {

using namespace ingest;

struct Scenario {
    int number;
    const char* label;
    std::function<void(BenchContext&)> run;
};

const std::vector<Scenario> kScenarios = {
    {1, labels::kPacedPlayers, runPacedPlayers},
    {2, labels::kPeakIngest, runPeakIngest},
    {3, labels::kSlowClients, runSlowClients},
    {4, labels::kHeaderFloods, runHeaderFloods},
    {5, labels::kFairness, runFairness},
    {6, labels::kLoginBurst, runLoginBurst},
    {7, labels::kPostgres, runPostgres},
    {8, labels::kCrashSqlite, runCrashesSqlite},
    {8, labels::kCrashPostgres, runCrashesPostgres},
};

int usage() {
    std::fprintf(stderr,
                 "usage: bench_server_ingest [--only N,N,...]\n"
                 "       bench_server_ingest --serve LOCATION [--hash-cost minimal|interactive]\n");
    return 2;
}

int serve(int argc, char** argv) {
    HashCost cost = HashCost::Minimal;
    if (argc == 5 && std::string(argv[3]) == "--hash-cost") {
        const auto named = hashCostNamed(argv[4]);
        if (!named) return usage();
        cost = *named;
    } else if (argc != 3) {
        return usage();
    }
    try {
        return serveChild(argv[2], cost);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_ingest --serve: %s\n", e.what());
        return 1;
    }
}

std::optional<std::set<int>> parseOnly(const std::string& list) {
    std::set<int> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        try {
            out.insert(std::stoi(item));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return out;
}

// A thousand connections and their server need more descriptors than a shell's usual soft limit.
void raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) std::perror("bench_server_ingest: raising the file limit");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--serve") return serve(argc, argv);
    std::optional<std::set<int>> only;
    if (argc == 3 && std::string(argv[1]) == "--only") {
        only = parseOnly(argv[2]);
        if (!only) return usage();
    } else if (argc != 1) {
        return usage();
    }
    signal(SIGPIPE, SIG_IGN);
    raiseFileLimit();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        BenchContext ctx;
        std::printf(
            "game_log ingest of the research server under a study's load (loopback, server in a child "
            "process):\n");
        for (const auto& s : kScenarios) {
            if (only && !only->contains(s.number)) continue;
            const auto began = std::chrono::steady_clock::now();
            try {
                s.run(ctx);
            } catch (const std::exception& e) {
                printNotMeasured(s.label, e.what());
            }
            std::fprintf(stderr, "bench_server_ingest: scenario %d took %.1f s\n", s.number,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_ingest: %s\n", e.what());
        return 1;
    }
    return 0;
}

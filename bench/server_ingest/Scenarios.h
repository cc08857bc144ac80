#pragma once
// The scenarios of bench_server_ingest, one function each. Each runs its own server process,
// bounded in count and time, and prints its result line (FigureLine); it throws when it cannot run.

#include "BenchContext.h"

namespace ingest {

void runPacedPlayers(BenchContext& ctx);   // [1]
void runPeakIngest(BenchContext& ctx);     // [2]
void runSlowClients(BenchContext& ctx);    // [3]
void runHeaderFloods(BenchContext& ctx);   // [4]
void runFairness(BenchContext& ctx);       // [5]
void runLoginBurst(BenchContext& ctx);     // [6]
void runPostgres(BenchContext& ctx);       // [7]
void runCrashesSqlite(BenchContext& ctx);  // [8]
void runCrashesPostgres(BenchContext& ctx);

}  // namespace ingest

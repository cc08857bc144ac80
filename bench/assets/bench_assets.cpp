// Runs nimbrel-assets end to end on two worker threads (the smallest machine the
// project targets) into a scratch folder; the goal is well under 60 s per run.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "Generator.h"

namespace {

void BM_GenerateAllAssets(benchmark::State& state) {
    const auto out = std::filesystem::temp_directory_path() / "nimbrel-bench-assets";
    nimbrel::assets::GeneratorOptions opt{out, std::filesystem::path(NIMBREL_SOURCE_DIR) / "content",
                                          static_cast<int>(state.range(0))};
    nimbrel::assets::GeneratorReport report;
    for (auto _ : state) {
        std::filesystem::remove_all(out);
        report = nimbrel::assets::generateAll(opt);
    }
    state.counters["MiB_written"] = static_cast<double>(report.bytes) / (1024.0 * 1024.0);
    state.counters["files"] = report.files;
    std::filesystem::remove_all(out);
}
BENCHMARK(BM_GenerateAllAssets)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

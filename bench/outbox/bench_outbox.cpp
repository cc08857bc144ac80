// The durable outbox on the game's thread: every gameplay record is appended (one synced
// transaction) when it is made and removed when the server has taken it. A busy game makes a
// few records a second and at most a handful in one frame; the goal is well under a millisecond
// per record, so that a burst of taps never costs a frame (16.7 ms).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/store/DurableQueue.h"

namespace {

// A record's payload as the session keeps it: the call, the method and the encrypted block
// (about 1.5 kB of Base64 for a record with a few actors).
const std::string kPayload =
    R"({"call":"game_log","method":"POST","data":")" + std::string(1500, 'A') + R"("})";

std::filesystem::path scratch() {
    return std::filesystem::temp_directory_path() / ("nimbrel-bench-outbox-" + std::to_string(::getpid()));
}

void BM_KeepAndForgetARecord(benchmark::State& state) {
    const auto dir = scratch();
    std::filesystem::create_directories(dir);
    {
        const auto queue = engine::DurableQueue::open(dir / "outbox.sqlite");
        for (auto _ : state) {
            const auto id = queue->append("game 18 player 0123456789abcdef", kPayload);
            queue->remove(id);
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_KeepAndForgetARecord)->Unit(benchmark::kMicrosecond);

// The same in memory, for comparison: what the bookkeeping costs without the disk.
void BM_KeepAndForgetARecordInMemory(benchmark::State& state) {
    const auto queue = engine::DurableQueue::inMemory();
    for (auto _ : state) {
        const auto id = queue->append("game 18 player 0123456789abcdef", kPayload);
        queue->remove(id);
    }
}
BENCHMARK(BM_KeepAndForgetARecordInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// A gameplay record's parameters as the session writes them for the server: the record's text
// written straight from its captured actor positions, against the same record built as a JSON
// value and dumped (what the session did before), for 40 and 320 listed actors. Both give the
// same bytes; the first makes no allocation per actor.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "src/GameRecord.h"
#include "src/Lumora/LMJsonText.h"

namespace {

using nlohmann::json;

nimbrel::GameRecord makeRecord(int actors) {
    std::vector<nimbrel::ActorPosition> positions;
    for (int i = 0; i < actors; ++i)
        positions.push_back({i % 3 == 0 ? "Bush" : "Mouse",
                             i % 3 == 0 ? 1 + i % 4 : nimbrel::ActorPosition::noVariant, i, 100.25 + 3.5 * i,
                             600.0 - 0.75 * i, i % 3 == 0 ? 'M' : 'S'});
    return nimbrel::GameRecord(json{{"Tutorial", 0},
                                    {"Wind", 1.5},
                                    {"Distance", 12345},
                                    {"Score", 678},
                                    {"Energy", 80.0},
                                    {"Speed", 30.5},
                                    {"Angle", -12.25},
                                    {"State", "Air_NotEating"},
                                    {"Difficulty", 1.0},
                                    {"Mate", 2},
                                    {"Data", "Type=Ascent"}},
                               std::move(positions));
}

json params() {
    return json{{"Timestamp", 1'767'225'600.25},
                {"LevelTime", 30.5},
                {"Level", 1},
                {"EventID", 7},
                {"PositionX", 180.0},
                {"PositionY", 360.0},
                {"GameKey", "key"}};
}

void BM_RecordAsText(benchmark::State& state) {
    const nimbrel::GameRecord record = makeRecord(static_cast<int>(state.range(0)));
    const json p = params();
    for (auto _ : state) {
        std::string text;
        nimbrel::LMJsonText::AppendObjectWith(text, p, "Data",
                                              [&](std::string& out) { record.AppendJson(out); });
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RecordAsText)->Arg(40)->Arg(320)->Unit(benchmark::kMicrosecond);

void BM_RecordAsValueDumped(benchmark::State& state) {
    const nimbrel::GameRecord record = makeRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        json p = params();
        p["Data"] = record.ToJson();
        std::string text = p.dump(-1, ' ', false, json::error_handler_t::replace);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RecordAsValueDumped)->Arg(40)->Arg(320)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

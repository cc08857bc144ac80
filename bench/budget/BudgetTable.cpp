// The performance budget in one table, printed last by `make bench`:
//   - the frame at the busiest world (tick, display-list work, off-screen drawing) from bench_game_tick
//   - the bunnymark ratio (display list against hand-written drawing) from bench_bunnymark
//   - each atlas's decode time against the delay of its loading stage, measured here on 2 cores
//   - all atlases decoded as the game does, against libpng's own decode, from bench_atlas_decode
//   - the tick's growth with the number of actors (320 against 40) from bench_game_tick, and the
//     raven's overlap queries from bench_overlap
//   - whole games the autopilot plays on the real program: headless (two games) and in a window
//     on a virtual display (Xvfb, llvmpipe) on all cores and pinned to two: peak and final
//     resident memory, start-up to the end of loading, the longest frame while loading, and the
//     frame times of play (median, p99, share over 20 ms)
//   - the research server under a study's load from bench_server_ingest: latency of 1,000 players,
//     peak ingest against raw SQLite, slow and flooding connections, fairness, a login burst,
//     PostgreSQL with one and two processes, and what survives 10 kills
//   - the browser build's download, start, memory and frame times from the browser test's figures
// Each row names its goal and whether it is met; the note under the table names every gap.
//
//   budget_table [--results DIR] [--web FIGURES.json] [--no-game]
// DIR holds <program>.json (Google Benchmark's JSON output) and <program>.txt (console output)
// of the bench programs; by default build/bench-results. FIGURES.json is what `make web-test`
// wrote, by default build-web/test-output/figures.json (its rows are "not measured" without it).

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "BenchResults.h"
#include "GameRuns.h"
#include "bench/server_ingest/Labels.h"
#include "src/Assets.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

enum class Verdict { Met, Gap, Unmeasured, Info };

struct Row {
    std::string measure;
    std::string value;
    std::string goal;
    Verdict verdict = Verdict::Info;
};

std::string format(const char* pattern, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, v);
    return buffer;
}

// A value that was not measured is NaN.
constexpr double kUnmeasured = std::numeric_limits<double>::quiet_NaN();

double orUnmeasured(const std::optional<double>& v) {
    return v ? *v : kUnmeasured;
}

Row judged(std::string measure, double value, const char* pattern, std::string goal,
           const std::function<bool(double)>& met) {
    if (std::isnan(value)) return {std::move(measure), "not measured", std::move(goal), Verdict::Unmeasured};
    return {std::move(measure), format(pattern, value), std::move(goal),
            met(value) ? Verdict::Met : Verdict::Gap};
}

// Keeps this process on at most two of the processors it may use, as on the smallest machines
// the game is meant for.
int pinToTwoCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 0;
    cpu_set_t two;
    CPU_ZERO(&two);
    int n = 0;
    for (int c = 0; c < CPU_SETSIZE && n < 2; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &two);
            ++n;
        }
    return sched_setaffinity(0, sizeof two, &two) == 0 ? n : CPU_COUNT(&allowed);
}

std::function<bool(double)> atMost(double limit);

// The busiest-world frame from bench_game_tick: the tick with the display list's work and no
// pixels (goal: at most 1/100 of the 16.7 ms frame), the same with off-screen drawing (shown for
// information: that software path makes screenshots, play draws on the GPU), and every other run
// of that program for comparison.
void frameRows(const budget::BenchResults& results, std::vector<Row>& rows) {
    const auto runs = results.runs("bench_game_tick");
    const auto drawn = [](const std::string& name) {
        return name.find("Draw") != std::string::npos || name.find("Offscreen") != std::string::npos;
    };
    const auto busiest = [](const std::string& name) { return name.find("Busiest") != std::string::npos; };
    const auto shown = [](double ms) {
        if (ms > kFrameMs) return format("%.1f ms", ms) + format("  (%.1f frames)", ms / kFrameMs);
        return format("%.1f us", ms * 1000) + format("  (1/%.0f of the frame)", kFrameMs / ms);
    };
    bool tick = false, withDrawing = false;
    for (const auto& r : runs) {
        Row row{"frame: " + r.name, shown(r.realMs), "", Verdict::Info};
        if (busiest(r.name) && !drawn(r.name)) {
            row.measure = "busiest-world tick, no drawing (" + r.name + ")";
            row.goal = "<= 40 us";
            row.verdict = r.realMs <= 0.040 ? Verdict::Met : Verdict::Gap;
            tick = true;
        } else if (busiest(r.name)) {
            row.measure = "busiest-world frame, off-screen drawing (" + r.name + ")";
            row.goal = "none: screenshots only";
            row.verdict = Verdict::Info;
            withDrawing = true;
        }
        rows.push_back(row);
    }
    if (!tick)
        rows.push_back({"busiest-world tick, no drawing", "not measured (no such run of bench_game_tick)",
                        "<= 40 us", Verdict::Unmeasured});
    if (!withDrawing)
        rows.push_back({"busiest-world frame, off-screen drawing",
                        "not measured (no such run of bench_game_tick)", "none: screenshots only",
                        Verdict::Unmeasured});
    // Linear growth would be 8.
    const double at40 = orUnmeasured(results.ms("bench_game_tick", "BM_GameTickActors/40"));
    const double at320 = orUnmeasured(results.ms("bench_game_tick", "BM_GameTickActors/320"));
    rows.push_back(judged("tick at 320 actors / at 40 actors", at40 > 0 ? at320 / at40 : kUnmeasured, "%.1f",
                          "<= 9 (linear growth: 8)", atMost(9)));
}

// The raven's two overlap queries a frame, and a whole frame of placements and queries.
void overlapRows(const budget::BenchResults& results, std::vector<Row>& rows) {
    for (const char* name : {"BM_TwoQueries", "BM_FrameWithScrolling"}) {
        Row row = judged(std::string("overlap queries: ") + name,
                         orUnmeasured(results.ms("bench_overlap", name)) * 1000, "%.2f us", "",
                         [](double) { return true; });
        if (row.verdict != Verdict::Unmeasured) row.verdict = Verdict::Info;
        rows.push_back(row);
    }
}

// Decoding all eight atlases as the game does, against libpng's own decode in the same run.
void decodeRatioRows(const budget::BenchResults& results, std::vector<Row>& rows) {
    const double game =
        orUnmeasured(results.ms("bench_atlas_decode", "BM_DecodeAtlasesBitmapLoad/real_time"));
    const double libpng = orUnmeasured(results.ms("bench_atlas_decode", "BM_DecodeAtlasesLibpng/real_time"));
    rows.push_back(judged("decode of all atlases / libpng's own decode",
                          libpng > 0 ? game / libpng : kUnmeasured, "%.2f", "<= 1.3", atMost(1.3)));
    rows.back().value +=
        std::isnan(game) ? "" : format("  (%.0f ms", game) + format(" against %.0f ms)", libpng);
}

void bunnymarkRows(const budget::BenchResults& results, std::vector<Row>& rows) {
    for (const char* n : {"500", "2000", "8000"}) {
        const double dl = orUnmeasured(results.ms("bench_bunnymark", std::string("BM_DisplayList/") + n));
        const double hw = orUnmeasured(results.ms("bench_bunnymark", std::string("BM_HandWritten/") + n));
        const double ratio = hw > 0 ? dl / hw : kUnmeasured;
        const bool judgedHere = std::string(n) == "2000";
        Row row = judged(std::string("bunnymark ratio, ") + n + " sprites", ratio, "%.3f",
                         judgedHere ? "<= 1.25" : "", [](double v) { return v <= 1.25; });
        if (!judgedHere && row.verdict != Verdict::Unmeasured) row.verdict = Verdict::Info;
        rows.push_back(row);
    }
    const double own = orUnmeasured(results.ms("bench_bunnymark", "BM_DisplayListOnly/2000"));
    rows.push_back(judged("display list's own work, 2000 sprites", own * 1000, "%.1f us", "< 200 us",
                          [](double v) { return v < 200; }));
}

// Decoding each atlas (reading its descriptor and PNG into memory) as its loading stage does, the
// median of three cold loads, against the stage's delay.
void atlasRows(std::vector<Row>& rows) {
    struct Stage {
        const char* atlas;
        double delayMs;
        std::function<const engine::TextureAtlas*()> load;
    };
    using nimbrel::Assets;
    const std::vector<Stage> stages = {
        {"layer-2 atlas", 1000, [] { return &Assets::getLayer2Atlas(); }},
        {"layer-3 sheet 2 (patches)", 500, [] { return Assets::getLayer3Atlas(2); }},
        {"obstacle atlas", 500, [] { return &Assets::getObstacle(); }},
        {"raven atlas", 500, [] { return &Assets::getRaven(); }},
        {"screen atlas", 500, [] { return &Assets::getScreenAtlas(); }},
        {"layer-3 sheet 0", 500, [] { return Assets::getLayer3Atlas(0); }},
        {"layer-3 sheet 1", 500, [] { return Assets::getLayer3Atlas(1); }},
        {"layer-4 atlas", 3000, [] { return &Assets::getLayer4Atlas(); }},
    };
    Assets::setDirectory(NIMBREL_ASSET_DIR);
    double pixelBytes = 0;
    for (const auto& s : stages) {
        std::vector<double> ms;
        std::string failure;
        for (int i = 0; i < 3 && failure.empty(); ++i) {
            Assets::clear();
            const auto t0 = std::chrono::steady_clock::now();
            try {
                const engine::TextureAtlas* atlas = s.load();
                // The sceneries' pages are read on demand: read them all here, as a game
                // reads each when it comes.
                if (atlas)
                    for (const auto& page : atlas->pages()) {
                        if (!page) continue;
                        page->loadPixels();
                        if (i == 0) pixelBytes += 4.0 * page->width() * page->height();
                    }
            } catch (const std::exception& e) {
                failure = e.what();
            }
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        const std::string measure =
            std::string("decode ") + s.atlas + format(" (stage delay %.0f ms)", s.delayMs);
        const std::string goal = format("<= half the delay (%.0f ms)", s.delayMs / 2);
        if (!failure.empty()) {
            rows.push_back({measure, "not measured: " + failure, goal, Verdict::Unmeasured});
            continue;
        }
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        rows.push_back(
            {measure,
             format("%.1f ms", median) + format("  (%.0f %% of the delay)", 100 * median / s.delayMs), goal,
             median <= s.delayMs / 2 ? Verdict::Met : Verdict::Gap});
    }
    Assets::clear();
    // What the atlases hold once decoded: a large part of the game's resident memory.
    rows.push_back({"decoded atlas pixels, all eight (RGBA)", format("%.0f MiB", pixelBytes / (1024 * 1024)),
                    "", Verdict::Info});
}

// Whole games on the real program (see GameRuns.h): headless, and windowed on all the cores
// this program was given and pinned to two of them.
void gameRows(const cpu_set_t& allCores, const cpu_set_t& twoCores, std::vector<Row>& rows) {
    const auto mib = [](const char* measure, const budget::GameFigures& f, double value, double goalMiB) {
        const std::string goal = goalMiB > 0 ? format("<= %.0f MB", goalMiB) : "";
        Row row = judged(measure, f.failure.empty() ? value : kUnmeasured, "%.0f MiB", goal,
                         [goalMiB](double v) { return v * 1024 * 1024 <= goalMiB * 1e6; });
        if (!f.failure.empty()) row.value = "not measured: " + f.failure;
        if (goalMiB <= 0 && row.verdict != Verdict::Unmeasured) row.verdict = Verdict::Info;
        return row;
    };
    const auto figure = [](std::string measure, const budget::GameFigures& f, double value,
                           const char* pattern, std::string goal, const std::function<bool(double)>& met) {
        Row row = judged(
            std::move(measure), f.failure.empty() ? value : kUnmeasured, pattern, goal,
            met ? met : [](double) { return true; });
        if (!f.failure.empty()) row.value = "not measured: " + f.failure;
        if (!met && row.verdict != Verdict::Unmeasured) row.verdict = Verdict::Info;
        return row;
    };

    budget::GameRun headless;
    headless.games = 2;
    headless.cpus = allCores;
    const budget::GameFigures h = budget::measureGame(headless);
    rows.push_back(mib("peak resident memory, headless, two autopilot games", h, h.peakMiB, 180));
    rows.push_back(mib("resident memory as the headless games end", h, h.endMiB, 0));
    rows.push_back(figure("start-up to the end of loading, headless (wall)", h, h.loadedAtMs / 1000, "%.2f s",
                          "", nullptr));

    budget::GameRun window;
    window.windowed = true;
    window.cpus = allCores;
    const budget::GameFigures w = budget::measureGame(window);
    rows.push_back(mib("peak resident memory, windowed (Xvfb), one autopilot game", w, w.peakMiB, 220));
    rows.push_back(mib("resident memory as the windowed game ends", w, w.endMiB, 0));
    rows.push_back(figure("start-up to the end of loading, windowed (wall)", w, w.loadedAtMs / 1000, "%.2f s",
                          "", nullptr));
    rows.push_back(figure("longest frame during loading, windowed", w, w.longestLoadingFrameMs, "%.1f ms",
                          "<= 34 ms", atMost(34)));
    rows.push_back(
        figure("windowed frame time, median (all cores)", w, w.frameMedianMs, "%.1f ms", "", nullptr));
    rows.push_back(figure("windowed frame time, p99 (all cores)", w, w.frameP99Ms, "%.1f ms", "", nullptr));
    rows.push_back(
        figure("windowed frames over 20 ms (all cores)", w, 100 * w.shareOver20Ms, "%.1f %%", "", nullptr));

    window.cpus = twoCores;
    const budget::GameFigures p = budget::measureGame(window);
    rows.push_back(
        figure("windowed frame time, median (2 cores)", p, p.frameMedianMs, "%.1f ms", "", nullptr));
    rows.push_back(figure("windowed frame time, p99 (2 cores)", p, p.frameP99Ms, "%.1f ms", "", nullptr));
    rows.push_back(figure("windowed frames over 20 ms (2 cores)", p, 100 * p.shareOver20Ms, "%.1f %%",
                          "<= 2 %", atMost(2)));
    rows.push_back(figure("longest frame during loading, windowed (2 cores)", p, p.longestLoadingFrameMs,
                          "%.1f ms", "", nullptr));
}

// One figure of a bench_server_ingest result line, with its goal; no `met`: shown for information.
struct ServerFigure {
    const char* measure;
    const char* line;  // the result line's label (bench/server_ingest/Labels.h)
    const char* name;  // the figure's name on that line
    const char* pattern;
    const char* goal;
    std::function<bool(double)> met;
};

std::function<bool(double)> below(double limit) {
    return [limit](double v) { return v < limit; };
}
std::function<bool(double)> atMost(double limit) {
    return [limit](double v) { return v <= limit; };
}
std::function<bool(double)> atLeast(double limit) {
    return [limit](double v) { return v >= limit; };
}
std::function<bool(double)> exactly(double wanted) {
    return [wanted](double v) { return v == wanted; };
}

// The server under a study's load, from bench_server_ingest (see its main.cpp).
void serverRows(const budget::BenchResults& results, std::vector<Row>& rows) {
    namespace L = ingest::labels;
    const std::vector<ServerFigure> figures = {
        {"1,000 players, 5,000 records/s (SQLite): p50", L::kPacedPlayers, L::kP50, "%.1f ms", "", nullptr},
        {"1,000 players, 5,000 records/s (SQLite): p99", L::kPacedPlayers, L::kP99, "%.1f ms", "< 50 ms",
         below(50)},
        {"1,000 players, 5,000 records/s (SQLite): max", L::kPacedPlayers, L::kMax, "%.1f ms", "", nullptr},
        {"1,000 players: errors", L::kPacedPlayers, L::kErrors, "%.0f", "0", exactly(0)},
        {"1,000 players: records unacknowledged", L::kPacedPlayers, L::kUnacknowledged, "%.0f", "0",
         exactly(0)},
        {"1,000 players: acknowledged records not stored", L::kPacedPlayers, L::kLost, "%.0f", "0",
         exactly(0)},
        {"1,000 players: records stored twice", L::kPacedPlayers, L::kStoredTwice, "%.0f", "0", exactly(0)},
        {"game_log ingest over HTTP, 64 clients (SQLite)", L::kPeakIngest, L::kHttpRate, "%.0f records/s", "",
         nullptr},
        {"raw SQLite insert", L::kPeakIngest, L::kRawRate, "%.0f records/s", "", nullptr},
        {"server ingest / raw SQLite", L::kPeakIngest, L::kRatio, "%.3f", ">= 0.25", atLeast(0.25)},
        {"players' p99 beside 500 byte-a-second connections", L::kSlowClients, L::kP99, "%.1f ms", "< 50 ms",
         below(50)},
        {"memory growth, 4 endless-header floods for 20 s", L::kHeaderFloods, L::kGrowth, "%.1f MB",
         "< 50 MB", below(50)},
        {"players' p99 beside the header floods", L::kHeaderFloods, L::kP99, "%.1f ms", "< 50 ms", below(50)},
        {"fairness, 128 connections: first answer, median", L::kFairness, L::kFirstMedian, "%.1f ms", "",
         nullptr},
        {"fairness, 128 connections: first answer, slowest", L::kFairness, L::kFirstMax, "%.1f ms",
         "<= 100 ms", atMost(100)},
        {"fairness, 128 connections: never answered in 5 s", L::kFairness, L::kNeverAnswered, "%.0f", "0",
         exactly(0)},
        {"players' p99 while 200 logins arrive at once", L::kLoginBurst, L::kP99, "%.1f ms", "< 100 ms",
         below(100)},
        {"logins of the burst answered (accepted or busy)", L::kLoginBurst, L::kLoginsAnswered, "%.0f", "200",
         exactly(200)},
        {"logins of the burst hung", L::kLoginBurst, L::kLoginsHung, "%.0f", "0", exactly(0)},
        {"PostgreSQL ingest, one process (256 clients)", L::kPostgres, L::kOneProcess, "%.0f records/s", "",
         nullptr},
        {"PostgreSQL ingest, two processes behind the balancer", L::kPostgres, L::kTwoBalanced,
         "%.0f records/s", "", nullptr},
        {"PostgreSQL two processes (balanced) / one", L::kPostgres, L::kRatioBalanced, "%.2f", ">= 1.6",
         atLeast(1.6)},
        {"PostgreSQL ingest, two processes without balancer", L::kPostgres, L::kTwoSpread, "%.0f records/s",
         "", nullptr},
        {"PostgreSQL two processes (no balancer) / one", L::kPostgres, L::kRatioSpread, "%.2f", "", nullptr},
        {"10 kills (SQLite): records acknowledged of 12,000", L::kCrashSqlite, L::kAcknowledged, "%.0f",
         "12000", exactly(12000)},
        {"10 kills (SQLite): acknowledged records lost", L::kCrashSqlite, L::kLost, "%.0f", "0", exactly(0)},
        {"10 kills (SQLite): records stored twice", L::kCrashSqlite, L::kStoredTwice, "%.0f", "0",
         exactly(0)},
        {"10 kills (SQLite): integrity_check problems", L::kCrashSqlite, L::kIntegrity, "%.0f", "0",
         exactly(0)},
        {"10 kills (PostgreSQL): records acknowledged of 12,000", L::kCrashPostgres, L::kAcknowledged, "%.0f",
         "12000", exactly(12000)},
        {"10 kills (PostgreSQL): acknowledged records lost", L::kCrashPostgres, L::kLost, "%.0f", "0",
         exactly(0)},
        {"10 kills (PostgreSQL): records stored twice", L::kCrashPostgres, L::kStoredTwice, "%.0f", "0",
         exactly(0)},
        {"10 kills (PostgreSQL): amcheck problems", L::kCrashPostgres, L::kIntegrity, "%.0f", "0",
         exactly(0)},
    };
    for (const auto& f : figures) {
        const auto line = results.lineWith("bench_server_ingest", f.line);
        const double value = line ? orUnmeasured(budget::figureIn(*line, f.name)) : kUnmeasured;
        Row row = judged(
            f.measure, value, f.pattern, f.goal, f.met ? f.met : [](double) { return true; });
        if (row.verdict == Verdict::Unmeasured) {
            const std::string why = line ? budget::unmeasuredWhy(*line, f.name) : "no such line";
            if (!why.empty()) row.value += " (" + why + ")";
        } else if (!f.met) {
            row.verdict = Verdict::Info;
        }
        rows.push_back(row);
    }
}

// The browser build's figures, as the browser test (make web-test) left them.
void webRows(const std::filesystem::path& figuresFile, std::vector<Row>& rows) {
    nlohmann::json f;
    if (std::ifstream in(figuresFile); in) f = nlohmann::json::parse(in, nullptr, false);
    const auto value = [&](const char* key) {
        return f.is_object() && f.contains(key) && f[key].is_number() ? f[key].get<double>() : kUnmeasured;
    };
    // The loading stages wait 7.5 s in all before the title.
    rows.push_back(judged("web: first download, compressed", value("first_download_mb"), "%.2f MB",
                          "<= 15 MB", [](double v) { return v <= 15; }));
    rows.push_back(judged("web: page load to the title (less the typing)",
                          value("seconds_to_title_less_typing"), "%.2f s", "<= 9.5 s",
                          [](double v) { return v <= 9.5; }));
    rows.push_back(judged("web: page memory at its peak, a whole game", value("wasm_memory_peak_mb"),
                          "%.0f MB", "<= 250 MB", [](double v) { return v <= 250; }));
    rows.push_back(judged("web: frame time, median", value("frame_ms_median"), "%.1f ms", "",
                          [](double) { return true; }));
    rows.back().verdict = std::isnan(value("frame_ms_median")) ? Verdict::Unmeasured : Verdict::Info;
    rows.push_back(
        judged("web: frame time, p99", value("frame_ms_p99"), "%.1f ms", "", [](double) { return true; }));
    rows.back().verdict = std::isnan(value("frame_ms_p99")) ? Verdict::Unmeasured : Verdict::Info;
}

const char* verdictText(Verdict v) {
    switch (v) {
        case Verdict::Met:
            return "met";
        case Verdict::Gap:
            return "GAP";
        case Verdict::Unmeasured:
            return "not measured";
        case Verdict::Info:
            return "";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path resultsDir = "build/bench-results";
    std::filesystem::path webFigures = "build-web/test-output/figures.json";
    bool runGame = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--results" && i + 1 < argc) {
            resultsDir = argv[++i];
        } else if (a == "--web" && i + 1 < argc) {
            webFigures = argv[++i];
        } else if (a == "--no-game") {
            runGame = false;
        } else {
            std::fprintf(stderr, "usage: budget_table [--results DIR] [--web FIGURES.json] [--no-game]\n");
            return 2;
        }
    }
    const budget::BenchResults results(resultsDir);
    cpu_set_t allCores;
    CPU_ZERO(&allCores);
    sched_getaffinity(0, sizeof allCores, &allCores);
    const int cores = pinToTwoCores();
    cpu_set_t twoCores;
    CPU_ZERO(&twoCores);
    sched_getaffinity(0, sizeof twoCores, &twoCores);

    std::vector<Row> rows;
    frameRows(results, rows);
    overlapRows(results, rows);
    bunnymarkRows(results, rows);
    decodeRatioRows(results, rows);
    atlasRows(rows);
    if (runGame) gameRows(allCores, twoCores, rows);
    serverRows(results, rows);
    webRows(webFigures, rows);

    std::size_t w0 = 7, w1 = 5, w2 = 4;
    for (const auto& r : rows) {
        w0 = std::max(w0, r.measure.size());
        w1 = std::max(w1, r.value.size());
        w2 = std::max(w2, r.goal.size());
    }
    std::printf("\n== performance budget (atlas decoding on %d core%s)\n", cores, cores == 1 ? "" : "s");
    std::printf("%-*s  %-*s  %-*s  %s\n", int(w0), "measure", int(w1), "value", int(w2), "goal", "verdict");
    std::printf("%s\n", std::string(w0 + w1 + w2 + 6 + 12, '-').c_str());
    for (const auto& r : rows)
        std::printf("%-*s  %-*s  %-*s  %s\n", int(w0), r.measure.c_str(), int(w1), r.value.c_str(), int(w2),
                    r.goal.c_str(), verdictText(r.verdict));
    std::vector<std::string> gaps;
    for (const auto& r : rows)
        if (r.verdict == Verdict::Gap || r.verdict == Verdict::Unmeasured)
            gaps.push_back(r.measure + ": " +
                           (r.verdict == Verdict::Gap ? r.value + " against " + r.goal : r.value));
    if (gaps.empty()) {
        std::printf("note: every goal is met.\n");
    } else {
        std::printf("note: %zu goal%s not met or not measured:\n", gaps.size(), gaps.size() == 1 ? "" : "s");
        for (const auto& g : gaps)
            std::printf("  - %s\n", g.c_str());
    }
    return 0;
}

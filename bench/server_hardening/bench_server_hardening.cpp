// Hostile clients against the research server's Api, in process. Run:
//   build-rel/bench/server_hardening/bench_server_hardening --benchmark_repetitions=5
// The timing pair (BM_TamperedRecord/padding and /content) should show medians within noise of
// each other; the other benchmarks report what they counted as counters.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "proto/Base64.h"
#include "proto/Cipher.h"
#include "proto/Envelope.h"
#include "proto/FormEncoding.h"
#include "server/Admin.h"
#include "server/Api.h"
#include "server/Cleanup.h"
#include "server/Store.h"
#include "server/Text.h"

namespace {

using namespace nimbrel::server;
namespace fs = std::filesystem;

constexpr std::int64_t kGame = 18;
const std::string kKey = "0123456789abcdef0123456789abcdef";

Settings quietSettings() {
    Settings s;
    s.hashOps = crypto_pwhash_OPSLIMIT_MIN;
    s.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
    s.log = [](std::string_view line) {
        if (std::getenv("BENCH_LOG")) fprintf(stderr, "%.*s\n", int(line.size()), line.data());
    };
    return s;
}

// A study database in a scratch folder with game 18, and an Api over it.
struct Study {
    explicit Study(const Settings& s = quietSettings()) : settings(s) {
        dir = fs::temp_directory_path() /
              ("nimbrel-bench-hardening-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir);
        db = Store::open((dir / "study.sqlite").string(), Store::Mode::CreateIfMissing);
        addGame(*db, kGame, kKey, "bench", GameFlags{}, false);
        api = std::make_unique<Api>(*db, settings);
    }
    ~Study() {
        api.reset();
        db.reset();
        fs::remove_all(dir);
    }

    std::string send(const std::string& call, const std::string& data,
                     const std::optional<std::string>& apiKey = std::nullopt,
                     const std::string& address = "198.51.100.1") {
        HttpRequest r;
        r.method = "POST";
        r.call = call;
        r.contentType = "application/x-www-form-urlencoded";
        r.body = "ID=" + std::to_string(kGame) + "&Data=" + proto::formEncoded(data);
        if (apiKey) r.body += "&ApiKey=" + *apiKey;
        r.address = address;
        return api->handle(r);
    }
    static std::string encrypt(nlohmann::json params) {
        params["GameKey"] = kKey;
        return proto::Cipher::create(kKey)->encrypt(params.dump());
    }
    static int codeOf(const std::string& body) { return proto::readEnvelope(body)->httpCode; }
    // Logs in as the game does (with the UniversalID it was given before, if any); returns the
    // ApiKey.
    std::string logIn(const std::string& name, const std::string& password) {
        nlohmann::json params = {{"Username", name}, {"Password", password}, {"Platform", "Web"}};
        if (!universalId.empty()) params["UniversalID"] = universalId;
        const auto body = send("login", encrypt(params));
        const auto envelope = proto::readEnvelope(body);
        if (!envelope || envelope->httpCode != 200) throw std::runtime_error("login failed: " + body);
        pugi::xml_document doc;
        proto::parseXml(*proto::Cipher::create(kKey)->decrypt(*envelope->data), doc);
        universalId = doc.document_element().child("UniversalID").text().as_string();
        return doc.document_element().child("ApiKey").text().as_string();
    }

    static inline int counter = 0;
    std::string universalId;
    Settings settings;
    fs::path dir;
    std::unique_ptr<Store> db;
    std::unique_ptr<Api> api;
};

std::int64_t rowsOf(Store& db, const std::string& table) {
    for (const auto& t : tableSizes(db, false))
        if (t.table == table) return t.rows;
    return -1;
}
std::int64_t bytesOf(Store& db, const std::string& table) {
    for (const auto& t : tableSizes(db, false))
        if (t.table == table) return t.bytes;
    return -1;
}

// A padding oracle flips bits of the block before the last: that block turns to noise, and the
// last block's bytes change. Flipping its last byte breaks the padding; flipping its first byte
// leaves the padding right and breaks the content. Both answers must take the same time.
void BM_TamperedRecord(benchmark::State& state) {
    const bool padding = state.range(0) == 0;
    Study study;
    addUser(*study.db, study.settings, kGame, "ada", "long enough password", std::nullopt);
    const std::string apiKey = study.logIn("ada", "long enough password");
    // Many messages, each with its own IV, so that the noise a flip makes of the block differs
    // from message to message as it does in an attack; cycled through in the timed loop.
    std::vector<std::string> tampered;
    for (int m = 0; m < 256; ++m) {
        const std::string data = Study::encrypt({{"Timestamp", 1767000000.25},
                                                 {"LevelTime", 12.5},
                                                 {"Level", 1},
                                                 {"EventID", 7},
                                                 {"Actor", "raven"},
                                                 {"Data", {{"Outcome", "Death"}, {"Highscore", 1}}}});
        std::string bytes = *proto::base64Decode(data);
        const std::size_t block = bytes.size() - 32;  // the block before the last
        bytes[block + (padding ? 15 : 0)] ^= 0x01;
        tampered.push_back(proto::base64Encode(bytes));
        if (proto::Cipher::create(kKey)->open(tampered.back())->paddingOk == padding) {
            state.SkipWithError("a tampered message is not of the kind it stands for");
            return;
        }
    }
    const std::string uniform = uniformFailureBody();
    std::size_t next = 0;
    for (auto _ : state) {
        const auto answer = study.send("game_log", tampered[next++ % tampered.size()], apiKey);
        if (answer != uniform) state.SkipWithError("the answer was not the uniform failure");
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_TamperedRecord)->Arg(0)->Arg(1)->ArgNames({"content"})->Unit(benchmark::kMicrosecond);

// 300 guesses against 30 accounts from one address, with and without the sprayer's own login
// every 10 guesses: how many passwords were checked.
void BM_PasswordSpray(benchmark::State& state) {
    const bool ownAccount = state.range(0) != 0;
    for (auto _ : state) {
        Study study;
        addUser(*study.db, study.settings, kGame, "own", "own password", std::nullopt);
        for (int v = 0; v < 30; ++v)
            addUser(*study.db, study.settings, kGame, "victim" + std::to_string(v), "secret", std::nullopt);
        for (int i = 0; i < 300; ++i) {
            if (ownAccount && i % 10 == 0) {
                study.logIn("own", "own password");
            }
            study.send("login", Study::encrypt({{"Username", "victim" + std::to_string(i % 30)},
                                                {"Password", "guess" + std::to_string(i)},
                                                {"Platform", "Web"}}));
        }
        state.counters["checked"] = static_cast<double>(study.db->read([](Connection& c) {
            auto& q = c.query("SELECT COUNT(*) FROM login_attempts WHERE outcome LIKE 'refused: wrong%'");
            q.step();
            const auto n = q.integer(0);
            q.reset();
            return n;
        }));
    }
}
BENCHMARK(BM_PasswordSpray)->Arg(0)->Arg(1)->ArgNames({"own"})->Iterations(1)->Unit(benchmark::kMillisecond);

// 300 anonymous logins with new ids from one address: how many accounts were made.
void BM_AnonymousFlood(benchmark::State& state) {
    for (auto _ : state) {
        Study study;
        int made = 0;
        for (int i = 0; i < 300; ++i)
            made +=
                Study::codeOf(study.send(
                    "login", Study::encrypt({{"AnonymousUserID", 1000 + i}, {"Platform", "Web"}}))) == 200;
        state.counters["accounts"] = made;
    }
}
BENCHMARK(BM_AnonymousFlood)->Iterations(1)->Unit(benchmark::kMillisecond);

// 100,000 records, then the clean-up as the retry window has passed: rows and bytes of
// handled_requests before and after.
void BM_TableSizesAfter100kRequests(benchmark::State& state) {
    for (auto _ : state) {
        Study study;
        addUser(*study.db, study.settings, kGame, "ada", "long enough password", std::nullopt);
        const std::string apiKey = study.logIn("ada", "long enough password");
        for (int i = 0; i < 100000; ++i)
            study.send(
                "game_log",
                Study::encrypt({{"Timestamp", 1.0 + i}, {"LevelTime", 0.5}, {"Level", 1}, {"EventID", i}}),
                apiKey);
        state.counters["handled_rows"] = static_cast<double>(rowsOf(*study.db, "handled_requests"));
        state.counters["handled_MB"] = static_cast<double>(bytesOf(*study.db, "handled_requests")) / 1e6;
        state.counters["events_MB"] = static_cast<double>(bytesOf(*study.db, "events")) / 1e6;
        const auto later = nowSeconds() + study.settings.retryWindow.count() + 1;
        state.counters["pruned"] =
            static_cast<double>(cleanUp(*study.db, study.settings, later).handledRequests);
        state.counters["handled_rows_after"] = static_cast<double>(rowsOf(*study.db, "handled_requests"));
        state.counters["login_attempts"] = static_cast<double>(rowsOf(*study.db, "login_attempts"));
    }
}
BENCHMARK(BM_TableSizesAfter100kRequests)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

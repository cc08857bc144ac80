// "game_log" ingest over keep-alive HTTP from 8 loopback connections, against the raw insert rate
// of the same SQLite setup (WAL, synchronous=FULL, prepared statement, one transaction), and the
// latency of records sent at a steady 2,000 per second.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "proto/Cipher.h"
#include "proto/Envelope.h"
#include "server/Admin.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Store.h"

namespace {

using namespace nimbrel::server;
using Clock = std::chrono::steady_clock;

constexpr int kConnections = 8;
constexpr std::int64_t kGame = 18;
constexpr int kRawRows = 200000;
constexpr auto kBurst = std::chrono::seconds(3);
constexpr auto kPacedTime = std::chrono::seconds(5);
constexpr double kPacedRate = 2000;  // records per second, all connections together

const std::string kKey = "0123456789abcdef0123456789abcdef";

nlohmann::json sampleRecord(int i) {
    nlohmann::json actors = nlohmann::json::array();
    for (int a = 0; a < 5; ++a)
        actors.push_back(
            {{"ActorID", "Tree2"}, {"InstanceID", a}, {"X", 100.5 * a}, {"Y", 600}, {"Size", "M"}});
    return {{"Timestamp", 1767000000.0 + i * 0.016},
            {"LevelTime", i * 0.016},
            {"Level", 1},
            {"EventID", i % 36},
            {"PositionX", 300.25},
            {"PositionY", 410.5},
            {"Data",
             {{"Tutorial", 0},
              {"Wind", -1.5},
              {"Distance", 1200},
              {"Score", 340},
              {"Energy", 72},
              {"Efficiency", 50},
              {"EfficiencyBox", 3},
              {"Speed", 6.5},
              {"Angle", 12},
              {"State", "Air_NotEating"},
              {"Difficulty", 0.13},
              {"Mate", 0},
              {"ActorPositions", actors},
              {"Data", "Type=Ascent"}}}};
}

std::string formEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b)) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

class Player {
  public:
    Player(std::uint16_t port, const std::string& name)
        : http_("127.0.0.1", port), cipher_(*proto::Cipher::create(kKey)) {
        http_.set_keep_alive(true);
        http_.set_tcp_nodelay(true);
        nlohmann::json login = {
            {"Username", name}, {"Password", "pw"}, {"GameKey", kKey}, {"Platform", "Android"}};
        const auto res =
            http_.Post("/lumora/TRUNK/api/login", "ID=18&Data=" + formEncode(cipher_.encrypt(login.dump())),
                       "application/x-www-form-urlencoded");
        const auto envelope = res ? proto::readEnvelope(res->body) : std::nullopt;
        if (!envelope || envelope->httpCode != 200) throw std::runtime_error("login failed");
        pugi::xml_document doc;
        proto::parseXml(*cipher_.decrypt(*envelope->data), doc);
        apiKey_ = doc.document_element().child("ApiKey").text().as_string();
    }

    bool log(int i) {
        nlohmann::json params = sampleRecord(i);
        params["GameKey"] = kKey;
        const std::string body =
            "ID=18&Data=" + formEncode(cipher_.encrypt(params.dump())) + "&ApiKey=" + apiKey_;
        const auto res = http_.Post("/lumora/TRUNK/api/game_log", body, "application/x-www-form-urlencoded");
        const auto envelope = res ? proto::readEnvelope(res->body) : std::nullopt;
        return envelope && envelope->httpCode == 200;
    }

  private:
    httplib::Client http_;
    proto::Cipher cipher_;
    std::string apiKey_;
};

double rawInsertRate(const std::filesystem::path& dir) {
    auto db = Store::open((dir / "raw.sqlite").string(), Store::Mode::CreateIfMissing);
    db->write([](Connection& c) {
        c.exec("INSERT INTO games(id, game_key, created_at) VALUES(18, '" + kKey + "', 0)");
        c.exec(
            "INSERT INTO accounts(id, game_id, kind, universal_id, created_at) VALUES(1, 18, 'anonymous', "
            "'u', 0)");
        c.exec(
            "INSERT INTO sessions(id, account_id, key_hash, state, started_at, last_seen_at) "
            "VALUES(1,1,'h','live',0,0)");
    });
    std::vector<std::string> records;
    for (int i = 0; i < 1000; ++i)
        records.push_back(sampleRecord(i)["Data"].dump());
    const auto start = Clock::now();
    db->write([&](Connection& c) {
        for (int i = 0; i < kRawRows; ++i) {
            c.query(
                 "INSERT INTO events(game_id, account_id, session_id, received_at, timestamp, level_time, "
                 "level, "
                 "event_id, actor, position_x, position_y, position_z, record, sub_events) "
                 "VALUES(18,1,1,?,?,?,1,?,NULL,300.25,410.5,NULL,?,NULL)")
                .bind(1, static_cast<std::int64_t>(i))
                .bind(2, 1767000000.0 + i)
                .bind(3, i * 0.016)
                .bind(4, i % 36)
                .bind(5, records[static_cast<std::size_t>(i % 1000)])
                .run();
        }
    });
    return kRawRows / std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("nimbrel-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    int status = 0;
    try {
        Settings settings;
        settings.hashOps = crypto_pwhash_OPSLIMIT_MIN;  // logins are not what is measured here
        settings.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
        settings.log = [](std::string_view) {};
        auto db = Store::open((dir / "server.sqlite").string(), Store::Mode::CreateIfMissing);
        GameFlags flags;
        addGame(*db, kGame, kKey, "bench", flags, false);
        for (int i = 0; i < kConnections; ++i)
            addUser(*db, settings, kGame, "p" + std::to_string(i), "pw", std::nullopt);
        Api api(*db, settings);
        HttpServer http(api, settings, ListenOptions{});

        std::vector<std::unique_ptr<Player>> players;
        for (int i = 0; i < kConnections; ++i)
            players.push_back(std::make_unique<Player>(http.port(), "p" + std::to_string(i)));

        // As fast as the 8 connections go.
        std::atomic<long> sent{0};
        std::atomic<bool> failed{false};
        const auto start = Clock::now();
        const auto until = start + kBurst;
        {
            std::vector<std::jthread> threads;
            for (int t = 0; t < kConnections; ++t)
                threads.emplace_back([&, t] {
                    for (int i = 0; Clock::now() < until; ++i) {
                        if (!players[static_cast<std::size_t>(t)]->log(i)) failed = true;
                        ++sent;
                    }
                });
        }
        const double httpRate =
            static_cast<double>(sent) / std::chrono::duration<double>(Clock::now() - start).count();

        // A steady 2,000 records per second, each connection on its own schedule.
        std::vector<std::vector<double>> latencies(kConnections);
        {
            std::vector<std::jthread> threads;
            const auto interval = std::chrono::duration<double>(kConnections / kPacedRate);
            const auto begin = Clock::now();
            for (int t = 0; t < kConnections; ++t)
                threads.emplace_back([&, t] {
                    auto next =
                        begin + std::chrono::duration_cast<Clock::duration>(interval * t / kConnections);
                    for (int i = 0; next < begin + kPacedTime; ++i) {
                        std::this_thread::sleep_until(next);
                        // Measured from the scheduled time, so a request held up behind a slow one counts.
                        const auto sentAt = next;
                        if (!players[static_cast<std::size_t>(t)]->log(i)) failed = true;
                        latencies[static_cast<std::size_t>(t)].push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count());
                        next += std::chrono::duration_cast<Clock::duration>(interval);
                    }
                });
        }
        std::vector<double> all;
        for (const auto& l : latencies)
            all.insert(all.end(), l.begin(), l.end());

        const double rawRate = rawInsertRate(dir);
        std::printf("game_log over HTTP, %d keep-alive connections: %.0f records/s\n", kConnections,
                    httpRate);
        std::printf("raw SQLite insert, one transaction:            %.0f records/s\n", rawRate);
        std::printf("ratio HTTP / raw:                              %.3f (goal >= 0.3)\n",
                    httpRate / rawRate);
        std::printf(
            "latency at %.0f records/s (%zu requests): p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal p99 < 20 "
            "ms)\n",
            kPacedRate, all.size(), percentile(all, 0.5), percentile(all, 0.99), percentile(all, 1.0));
        if (failed) {
            std::printf("some requests were not acknowledged\n");
            status = 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_ingest: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}

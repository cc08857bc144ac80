// "game_log" ingest over keep-alive HTTP from 8 loopback connections, against the raw insert rate
// of the same SQLite setup (WAL, synchronous=FULL, prepared statement, one transaction), and the
// latency of records sent at a steady 2,000 per second. The same is then measured on PostgreSQL
// with one and with two server processes sharing the database: a throw-away cluster on 127.0.0.1
// (scripts/pg-test-cluster), or the database named by NIMBREL_BENCH_PG_URL.

#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "proto/Cipher.h"
#include "proto/Envelope.h"
#include "server/Admin.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Postgres.h"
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

std::string playerName(int i) {
    std::string name = "p";
    name += std::to_string(i);
    return name;
}

Settings benchSettings() {
    Settings settings;
    settings.hashOps = crypto_pwhash_OPSLIMIT_MIN;  // logins are not what is measured here
    settings.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
    settings.log = [](std::string_view) {};
    return settings;
}

// Another server process: this program run with --serve, answering on a free port until its
// standard input closes.
class ServerProcess {
  public:
    explicit ServerProcess(const std::string& location) {
        int in[2], out[2];
        // Close-on-exec, so a later server process does not hold this one's input open.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            execl("/proc/self/exe", "bench_server_ingest", "--serve", location.c_str(), nullptr);
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        std::string line;
        char ch = 0;
        while (read(out[0], &ch, 1) == 1 && ch != '\n')
            line += ch;
        close(out[0]);
        if (line.empty()) throw std::runtime_error("the server process did not start");
        port_ = static_cast<std::uint16_t>(std::stoi(line));
    }
    ~ServerProcess() {
        close(stdin_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    std::uint16_t port_ = 0;
};

int serveChild(const std::string& location) {
    const Settings settings = benchSettings();
    auto db = Store::open(location, Store::Mode::MustExist);
    Api api(*db, settings);
    HttpServer http(api, settings, ListenOptions{});
    std::cout << http.port() << std::endl;
    char ch = 0;
    while (read(STDIN_FILENO, &ch, 1) > 0) {
    }
    http.stop();
    return 0;
}

struct Figures {
    double rate = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
    std::size_t paced = 0;
    bool failed = false;
};

// The burst and the paced run against the servers on the given ports (players spread over them).
Figures measure(const std::vector<std::uint16_t>& ports) {
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < kConnections; ++i)
        players.push_back(
            std::make_unique<Player>(ports[static_cast<std::size_t>(i) % ports.size()], playerName(i)));
    Figures f;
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
    f.rate = static_cast<double>(sent) / std::chrono::duration<double>(Clock::now() - start).count();

    // A steady 2,000 records per second, each connection on its own schedule.
    std::vector<std::vector<double>> latencies(kConnections);
    {
        std::vector<std::jthread> threads;
        const auto interval = std::chrono::duration<double>(kConnections / kPacedRate);
        const auto begin = Clock::now();
        for (int t = 0; t < kConnections; ++t)
            threads.emplace_back([&, t] {
                auto next = begin + std::chrono::duration_cast<Clock::duration>(interval * t / kConnections);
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
    f.paced = all.size();
    f.p50 = percentile(all, 0.5);
    f.p99 = percentile(all, 0.99);
    f.max = percentile(all, 1.0);
    f.failed = failed;
    return f;
}

void prepare(const std::string& location) {
    const Settings settings = benchSettings();
    auto db = Store::open(location, Store::Mode::CreateIfMissing);
    GameFlags flags;
    addGame(*db, kGame, kKey, "bench", flags, false);
    for (int i = 0; i < kConnections; ++i)
        addUser(*db, settings, kGame, playerName(i), "pw", std::nullopt);
}

void print(const char* what, const Figures& f) {
    std::printf("%-44s %8.0f records/s   p50 %6.2f ms   p99 %6.2f ms   max %7.2f ms (%zu paced)%s\n", what,
                f.rate, f.p50, f.p99, f.max, f.paced, f.failed ? "   SOME NOT ACKNOWLEDGED" : "");
}

// A PostgreSQL database for the run: NIMBREL_BENCH_PG_URL, or a throw-away cluster.
class PgCluster {
  public:
    explicit PgCluster(const std::filesystem::path& state) : state_(state) {
        if (const char* url = std::getenv("NIMBREL_BENCH_PG_URL"); url && *url) {
            uri_ = url;
            return;
        }
        const std::string command = std::string(NIMBREL_SOURCE_DIR) + "/scripts/pg-test-cluster start '" +
                                    state.string() + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the PostgreSQL cluster did not start");
        started_ = true;
        std::ifstream in(state / "url");
        std::getline(in, uri_);
    }
    ~PgCluster() {
        if (!started_) return;
        const std::string command =
            std::string(NIMBREL_SOURCE_DIR) + "/scripts/pg-test-cluster stop '" + state_.string() + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "bench_server_ingest: cluster stop failed\n");
    }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A new, empty schema of the database, as a location for Store::open.
    std::string freshSchema(const std::string& name) {
        PgConnection(uri_).exec("DROP SCHEMA IF EXISTS " + name + " CASCADE; CREATE SCHEMA " + name);
        return uri_ + (uri_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name;
    }

  private:
    std::filesystem::path state_;
    std::string uri_;
    bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--serve") {
        try {
            return serveChild(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_server_ingest --serve: %s\n", e.what());
            return 1;
        }
    }
    signal(SIGPIPE, SIG_IGN);
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("nimbrel-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    int status = 0;
    try {
        Figures sqlite;
        {
            const std::string location = (dir / "server.sqlite").string();
            prepare(location);
            const Settings settings = benchSettings();
            auto db = Store::open(location, Store::Mode::MustExist);
            Api api(*db, settings);
            HttpServer http(api, settings, ListenOptions{});
            sqlite = measure({http.port()});
        }
        const double rawRate = rawInsertRate(dir);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        std::printf("game_log over HTTP, %d keep-alive connections, 2,000 records/s paced for the latency:\n",
                    kConnections);
        print("SQLite, one process:", sqlite);
        std::printf("raw SQLite insert, one transaction:            %.0f records/s\n", rawRate);
        std::printf("ratio HTTP / raw:                              %.3f (goal >= 0.3)\n",
                    sqlite.rate / rawRate);
        std::printf("SQLite p99 at %.0f records/s:                   %.2f ms (goal p99 < 20 ms)\n",
                    kPacedRate, sqlite.p99);
        status = sqlite.failed ? 1 : 0;

        try {
            PgCluster cluster(dir / "pg-state");
            for (const int processes : {1, 2}) {
                const std::string location = cluster.freshSchema(processes == 1 ? "bench_one" : "bench_two");
                prepare(location);
                std::vector<std::unique_ptr<ServerProcess>> servers;
                std::vector<std::uint16_t> ports;
                for (int i = 0; i < processes; ++i) {
                    servers.push_back(std::make_unique<ServerProcess>(location));
                    ports.push_back(servers.back()->port());
                }
                const Figures pg = measure(ports);
                print(
                    processes == 1 ? "PostgreSQL, one server process:" : "PostgreSQL, two server processes:",
                    pg);
                if (pg.failed) status = 1;
            }
        } catch (const std::exception& e) {
            std::printf("PostgreSQL: not measured (%s)\n", e.what());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server_ingest: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return status;
}

// Two nimbrel-server processes on one PostgreSQL database behind the HAProxy front that
// scripts/lb-front starts answer the protocol as one process does: the same calls, sent through
// the front and to a single process directly, get the same decoded answers; every record is
// stored once; and a login through the front makes the earlier key fail on both backends.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "ServerProgram.h"
#include "TestServer.h"
#include "server/Admin.h"

namespace {

using namespace testing_support;
using nimbrel::server::Connection;
using nimbrel::server::Store;
namespace fs = std::filesystem;

constexpr std::int64_t kGame = 18;

std::string haproxyPath() {
    const char* path = std::getenv("NIMBREL_HAPROXY");
    return path && *path ? path : "/usr/sbin/haproxy";
}

bool haveHaproxy() {
    return access(haproxyPath().c_str(), X_OK) == 0;
}

// Whether something accepts connections on 127.0.0.1:port.
bool answers(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

Finished lbFront(const std::vector<std::string>& args) {
    std::vector<std::string> argv{NIMBREL_LB_FRONT};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

// The HAProxy front of scripts/lb-front over backends on 127.0.0.1, stopped when it goes out of
// scope.
class Front {
  public:
    Front(fs::path state, const std::vector<std::uint16_t>& backends) : state_(std::move(state)) {
        std::vector<std::string> args{"start", state_.string()};
        for (const auto port : backends)
            args.push_back(std::to_string(port));
        const Finished started = lbFront(args);
        if (started.status != 0) throw std::runtime_error("lb-front start failed: " + started.output);
        port_ = static_cast<std::uint16_t>(std::stoi(firstLine(state_ / "port")));
        printed_ = started.output;
    }
    ~Front() { lbFront({"stop", state_.string()}); }
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& printed() const { return printed_; }

    // How many requests the front has sent to each backend so far, in the order they were given
    // (the lbtot column of HAProxy's statistics).
    std::vector<long> requestsPerBackend() const {
        std::istringstream csv(statistics());
        std::string line;
        std::getline(csv, line);
        const auto header = split(line.substr(line.find_first_not_of("# ")));
        std::size_t lbtot = 0;
        while (lbtot < header.size() && header[lbtot] != "lbtot")
            ++lbtot;
        if (lbtot == header.size()) throw std::runtime_error("no lbtot column in: " + line);
        std::vector<long> counts;
        while (std::getline(csv, line)) {
            const auto fields = split(line);
            if (fields.size() > lbtot && fields[0] == "nimbrel_servers" && fields[1] != "BACKEND")
                counts.push_back(std::stol(fields[lbtot]));
        }
        return counts;
    }

  private:
    static std::vector<std::string> split(const std::string& line) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        std::string field;
        while (std::getline(in, field, ','))
            fields.push_back(field);
        return fields;
    }

    // The answer to "show stat" on the front's statistics socket.
    std::string statistics() const {
        const std::string path = firstLine(state_ / "stats-socket");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.empty() || path.size() >= sizeof address.sun_path)
            throw std::runtime_error("bad statistics socket path: " + path);
        path.copy(address.sun_path, path.size());
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error("socket failed");
        std::string text;
        const std::string command = "show stat\n";
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) {
            close(fd);
            throw std::runtime_error("cannot ask the statistics socket " + path);
        }
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        return text;
    }

    fs::path state_;
    std::uint16_t port_ = 0;
    std::string printed_;
};

// What a reply says, without what differs from login to login: the API key and UniversalID are
// shown by their length, ServerTime only as whether it lies within the run. An answer without a
// result document (an error envelope or a plain HTTP answer) is shown whole.
std::string decoded(const Reply& r, std::time_t runStart) {
    std::ostringstream out;
    out << "HTTP " << r.httpStatus << ", code " << r.code << ", error " << r.error.value_or("none") << ": ";
    if (!r.result) return out.str() + r.body;
    pugi::xml_document copy;
    copy.reset(*r.result);
    auto root = copy.document_element();
    for (const char* name : {"ApiKey", "UniversalID"})
        if (auto node = root.child(name))
            node.text().set(
                ("<" + std::to_string(std::string(node.text().as_string()).size()) + " characters>").c_str());
    if (auto node = root.child("ServerTime")) {
        const auto t = node.text().as_llong();
        node.text().set(t >= runStart && t <= std::time(nullptr) + 1 ? "<now>" : node.text().as_string());
    }
    copy.save(out, "", pugi::format_raw);
    return out.str();
}

// Two devices of one player, and what one call keeps for a later one.
struct Players {
    Client phone;
    Client tablet;
    std::string heldRecord;  // the encrypted block of a record, to resend the very same bytes
};

struct Step {
    std::string what;
    std::function<Reply(Players&)> call;
    int expected;            // the envelope's http_code, or the HTTP status of an answer without one
    std::string shows = {};  // a part of the decoded answer, when it has one to check
};

nlohmann::json record(int n) {
    return {{"Timestamp", n}, {"LevelTime", n}, {"Level", 1}, {"EventID", 100 + n}};
}

Reply listScores(Client& c) {
    return c.call("game_highscore", Verb::Get, {{"Limit", 5}, {"ContextLimit", 1}});
}

// The calls, in order: a wrong password, a login, records (one of them resent), scores, game
// data, a second login that supersedes the first, the old key tried several times, and calls
// that do not exist.
std::vector<Step> steps() {
    std::vector<Step> s;
    s.push_back(
        {"status while logged out", [](Players& p) { return p.phone.call("game_status", Verb::Get); }, 200});
    s.push_back({"wrong password", [](Players& p) { return p.tablet.logIn("ana", "wrong"); }, 401});
    s.push_back({"login on the phone", [](Players& p) { return p.phone.logIn("ana", "pw"); }, 200});
    for (int n = 1; n <= 6; ++n)
        s.push_back({"record " + std::to_string(n),
                     [n](Players& p) { return p.phone.call("game_log", Verb::Post, record(n)); }, 200});
    s.push_back({"record 7",
                 [](Players& p) {
                     p.heldRecord = p.phone.encryptParams(record(7), false);
                     return p.phone.send("game_log", Verb::Post, p.heldRecord, false);
                 },
                 200});
    for (int n = 1; n <= 2; ++n)
        s.push_back({"record 7 resent, " + std::to_string(n),
                     [](Players& p) { return p.phone.send("game_log", Verb::Post, p.heldRecord, false); },
                     200});
    for (const int score : {10, 30, 20})
        s.push_back({"score " + std::to_string(score),
                     [score](Players& p) {
                         return p.phone.call("game_highscore", Verb::Post, {{"Score", score}});
                     },
                     200});
    s.push_back({"score list", [](Players& p) { return listScores(p.phone); }, 200,
                 "<Highscores><Highscore><Rank>1</Rank><Score>30</Score></Highscore></Highscores>"});
    s.push_back({"game data stored",
                 [](Players& p) {
                     return p.phone.call("game_data", Verb::Post, {{"level", "7"}});
                 },
                 200});
    s.push_back({"login on the tablet", [](Players& p) { return p.tablet.logIn("ana", "pw"); }, 200});
    s.push_back({"game data read on the tablet",
                 [](Players& p) {
                     return p.tablet.call("game_data", Verb::Get, {{"level", nullptr}});
                 },
                 200, "<level>7</level>"});
    for (int n = 1; n <= 4; ++n)
        s.push_back({"the phone's old key, " + std::to_string(n),
                     [](Players& p) { return p.phone.call("game_log", Verb::Post, record(8)); }, 403});
    s.push_back({"score on the tablet",
                 [](Players& p) {
                     return p.tablet.call("game_highscore", Verb::Post, {{"Score", 40}});
                 },
                 200});
    s.push_back({"score list on the tablet", [](Players& p) { return listScores(p.tablet); }, 200,
                 "<Highscores><Highscore><Rank>1</Rank><Score>40</Score></Highscore></Highscores>"});
    s.push_back({"unknown call", [](Players& p) { return p.tablet.call("no_such_call", Verb::Get); }, 404});
    s.push_back({"path that is no call",
                 [](Players& p) { return p.tablet.raw("no-such-call", Verb::Get, "ID=18"); }, 404});
    s.push_back({"logout", [](Players& p) { return p.tablet.call("login", Verb::Delete); }, 200});
    s.push_back({"score list after the logout", [](Players& p) { return listScores(p.tablet); }, 401});
    return s;
}

struct Played {
    std::vector<std::string> answers;  // decoded, one per step
    std::vector<int> backend;          // which backend served each step (-1: unknown)
};

// Plays the steps against a server or the front on this port. With the front given, each step's
// backend is the one whose request count went up by one.
Played play(std::uint16_t port, const std::string& key, const Front* front) {
    const std::time_t runStart = std::time(nullptr);
    Players players{Client(port, kGame, key), Client(port, kGame, key), {}};
    Played run;
    for (const auto& step : steps()) {
        const auto before = front ? front->requestsPerBackend() : std::vector<long>{};
        const Reply reply = step.call(players);
        run.answers.push_back(decoded(reply, runStart));
        EXPECT_TRUE(run.answers.back().find(step.shows) != std::string::npos)
            << step.what << " should show " << step.shows << ": " << run.answers.back();
        EXPECT_EQ(reply.code != 0 ? reply.code : reply.httpStatus, step.expected)
            << step.what << ": " << reply.body;
        int served = -1;
        if (front) {
            const auto after = front->requestsPerBackend();
            for (std::size_t i = 0; i < after.size() && i < before.size(); ++i)
                if (after[i] == before[i] + 1) served = static_cast<int>(i);
        }
        run.backend.push_back(served);
    }
    return run;
}

void seed(const std::string& location, const std::string& key) {
    auto store = Store::open(location, Store::Mode::CreateIfMissing);
    nimbrel::server::addGame(*store, kGame, key, "load balancer", {}, false);
    nimbrel::server::addUser(*store, testSettings(), kGame, "ana", "pw", std::nullopt);
}

std::int64_t single(const std::string& location, const std::string& sql) {
    auto store = Store::open(location, Store::Mode::MustExist);
    return store->read([&](Connection& c) {
        auto& q = c.query(sql);
        const auto value = q.step() ? q.integer(0) : -1;
        q.reset();
        return value;
    });
}

TEST(LoadBalancerFront, StartsOnAFreePortAndStopsForGood) {
    if (!haveHaproxy()) GTEST_SKIP() << "no haproxy at " << haproxyPath() << ": install the haproxy package";
    TempDir dir;
    const fs::path state = dir.path() / "front";
    {
        // A backend that is down is no reason not to start: the health check marks it down.
        Front front(state, {1});
        EXPECT_EQ(front.printed(), std::to_string(front.port()) + "\n");
        EXPECT_TRUE(answers(front.port()));
        EXPECT_TRUE(fs::exists(state / "haproxy.pid"));
        EXPECT_TRUE(fs::exists(state / "haproxy.cfg"));
        const Finished stopped = lbFront({"stop", state.string()});
        EXPECT_EQ(stopped.status, 0) << stopped.output;
        EXPECT_FALSE(answers(front.port()));
        EXPECT_FALSE(fs::exists(state / "haproxy.pid"));
        EXPECT_FALSE(fs::exists(state / "port"));
    }  // and the front's own stop finds nothing left to stop
    const Finished again = lbFront({"stop", state.string()});
    EXPECT_EQ(again.status, 0) << again.output;

    struct Misuse {
        std::vector<std::string> args;
        const char* why;
    };
    const Misuse misuses[] = {
        {{"start", state.string()}, "no backend"},
        {{"start", state.string(), "0"}, "port 0"},
        {{"start", state.string(), "65536"}, "port out of range"},
        {{"start", state.string(), "80;x"}, "not a number"},
        {{"restart", state.string()}, "unknown command"},
        {{}, "nothing"},
    };
    for (const auto& m : misuses) {
        const Finished f = lbFront(m.args);
        EXPECT_EQ(f.status, 2) << m.why << ": " << f.output;
        EXPECT_FALSE(fs::exists(state / "port")) << m.why;
    }
}

class LoadBalancer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TestDatabase::onPostgres())
            GTEST_SKIP() << "needs PostgreSQL: runs in the .postgresql variant (server processes share a "
                            "database only there)";
        if (!haveHaproxy())
            GTEST_SKIP() << "no haproxy at " << haproxyPath() << ": install the haproxy package";
        seed(alone.location(), key);
        seed(shared.location(), key);
        direct = std::make_unique<ServeProcess>(alone.location());
        first = std::make_unique<ServeProcess>(shared.location());
        second = std::make_unique<ServeProcess>(shared.location());
        front = std::make_unique<Front>(dir.path() / "front", std::vector{first->port(), second->port()});
    }

    TempDir dir;
    std::string key = randomKey();
    TestDatabase alone;   // the single process's database
    TestDatabase shared;  // the two balanced processes' database
    std::unique_ptr<ServeProcess> direct;
    std::unique_ptr<ServeProcess> first;
    std::unique_ptr<ServeProcess> second;
    std::unique_ptr<Front> front;
};

TEST_F(LoadBalancer, TwoProcessesBehindTheFrontAnswerAsOneProcess) {
    const Played one = play(direct->port(), key, nullptr);
    const Played balanced = play(front->port(), key, front.get());
    const auto table = steps();
    ASSERT_EQ(one.answers.size(), table.size());
    ASSERT_EQ(balanced.answers.size(), table.size());
    std::set<int> servedTheOldKey;
    std::set<int> servedAny;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(balanced.answers[i], one.answers[i]) << table[i].what;
        EXPECT_NE(balanced.backend[i], -1) << table[i].what << ": no backend's count went up by one";
        servedAny.insert(balanced.backend[i]);
        if (table[i].what.starts_with("the phone's old key")) servedTheOldKey.insert(balanced.backend[i]);
    }
    // Round robin sent requests to both processes, the refused old key included.
    EXPECT_EQ(servedAny, (std::set<int>{0, 1}));
    EXPECT_EQ(servedTheOldKey, (std::set<int>{0, 1}));

    // Seven records, each stored once, the resends and the refused ones not at all; one best score;
    // no live session after the logout. The same in both databases.
    const std::pair<const char*, std::int64_t> stored[] = {
        {"SELECT COUNT(*) FROM events", 7},
        {"SELECT COUNT(DISTINCT event_id) FROM events", 7},
        {"SELECT COUNT(*) FROM events WHERE event_id=108", 0},
        {"SELECT COUNT(*) FROM scores", 1},
        {"SELECT CAST(score AS BIGINT) FROM scores", 40},
        {"SELECT COUNT(*) FROM sessions WHERE state='live'", 0},
    };
    for (const auto& [sql, expected] : stored) {
        EXPECT_EQ(single(shared.location(), sql), expected) << "behind the front: " << sql;
        EXPECT_EQ(single(alone.location(), sql), expected) << "one process: " << sql;
    }
}

}  // namespace

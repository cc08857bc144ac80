// The real nimbrel-server program, killed with SIGKILL in the middle of a burst of log posts:
// every record it acknowledged is in the database after a restart. Also checks the command line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "TestServer.h"

namespace {

using namespace testing_support;

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

// Starts the server program with the given arguments and text on its standard input.
Child spawn(const std::vector<std::string>& args, const std::string& input) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDERR_FILENO);
        close(in[1]);
        close(out[0]);
        std::vector<char*> argv;
        std::string program = NIMBREL_SERVER_BINARY;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("write failed");
    close(in[1]);
    return {pid, out[0]};
}

int run(const std::vector<std::string>& args, const std::string& input = "") {
    const Child c = spawn(args, input);
    char buffer[512];
    while (read(c.out, buffer, sizeof buffer) > 0) {
    }
    close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts `serve` on a free port; returns the child and the port from its first output line.
std::pair<Child, std::uint16_t> serve(const std::string& db) {
    Child c = spawn({"serve", "--db", db, "--listen", "127.0.0.1:0", "--hash-cost", "minimal"}, "");
    std::string line;
    char ch = 0;
    while (read(c.out, &ch, 1) == 1 && ch != '\n')
        line += ch;
    const auto colon = line.rfind(':');
    const auto slash = line.find('/', colon);
    if (line.rfind("listening on http://127.0.0.1:", 0) != 0 || colon == std::string::npos)
        throw std::runtime_error("unexpected first line: " + line);
    return {c, static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1, slash - colon - 1)))};
}

void stop(Child& c, int signal) {
    kill(c.pid, signal);
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.out);
}

TEST(ServerProgram, EveryAcknowledgedRecordSurvivesSigkill) {
    TempDir dir;
    const std::string db = (dir.path() / "study.sqlite").string();
    const std::string key = randomKey();
    ASSERT_EQ(run({"init", "--db", db}), 0);
    ASSERT_EQ(run({"add-game", "--db", db, "--id", "18"}, key + "\n"), 0);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(run({"add-user", "--db", db, "--game", "18", "--name", "p" + std::to_string(i),
                       "--hash-cost", "minimal"},
                      "pw\n"),
                  0);

    auto [child, port] = serve(db);
    std::mutex mutex;
    std::set<std::int64_t> acknowledged;
    std::atomic<int> acks{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&, t, port = port] {
            struct Done {
                std::atomic<int>& n;
                ~Done() { ++n; }
            } done{finished};
            Client client(port, 18, key);
            if (client.logIn("p" + std::to_string(t), "pw").code != 200) return;
            for (int i = 0; i < 100000; ++i) {
                const std::int64_t eventId = t * 1000000 + i;
                try {
                    const Reply r =
                        client.call("game_log", Verb::Post,
                                    {{"Timestamp", 1}, {"LevelTime", 1}, {"Level", 1}, {"EventID", eventId}});
                    if (r.code != 200) return;
                } catch (const std::exception&) {
                    return;  // the server is gone
                }
                const std::lock_guard lock(mutex);
                acknowledged.insert(eventId);
                ++acks;
            }
        });
    }
    // Kill mid-burst: once enough records are acknowledged (bounded in time if the senders stall).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (acks < 1000 && finished < 8 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop(child, SIGKILL);
    for (auto& s : senders)
        s.join();
    ASSERT_GE(acknowledged.size(), 1000u);

    // The restarted server opens the same file and answers again.
    auto [again, port2] = serve(db);
    {
        Client check(port2, 18, key);
        EXPECT_EQ(check.logIn("p0", "pw").code, 200);
    }
    stop(again, SIGTERM);

    auto store = nimbrel::server::Store::open(db, nimbrel::server::Store::Mode::MustExist);
    const auto stored = store->read([](nimbrel::server::Connection& c) {
        std::set<std::int64_t> ids;
        auto& q = c.query("SELECT event_id FROM events");
        while (q.step())
            ids.insert(q.integer(0));
        return ids;
    });
    for (const auto id : acknowledged)
        ASSERT_TRUE(stored.count(id)) << "acknowledged record " << id << " was lost";
}

TEST(ServerProgram, CommandLineMistakesGetClearErrors) {
    TempDir dir;
    const std::string db = (dir.path() / "study.sqlite").string();
    EXPECT_NE(run({"serve", "--db", db}), 0);  // no database yet
    EXPECT_NE(run({"frobnicate"}), 0);         // no such command
    ASSERT_EQ(run({"init", "--db", db}), 0);
    EXPECT_NE(run({"init", "--db", db}), 0);  // already there
    EXPECT_NE(run({"add-game", "--db", db, "--id", "18"}, "short key\n"), 0);
    EXPECT_NE(run({"add-user", "--db", db, "--game", "18", "--name", "x"}, "pw\n"), 0);  // no game 18
    EXPECT_NE(run({"serve", "--db", db, "--listen", "127.0.0.1:notaport"}), 0);
    EXPECT_NE(run({"export", "--db", db, "--format", "xls", "--out", dir.path().string()}), 0);

    const std::string junk = (dir.path() / "junk.sqlite").string();
    FILE* f = std::fopen(junk.c_str(), "w");
    std::fputs("this is not a database, just some text long enough to have a header", f);
    std::fclose(f);
    EXPECT_NE(run({"set-status", "--db", junk, "--game", "18", "--enabled", "0"}), 0);
    EXPECT_EQ(run({"export", "--db", db, "--format", "csv", "--out", (dir.path() / "out").string()}), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "events.csv"));
}

}  // namespace

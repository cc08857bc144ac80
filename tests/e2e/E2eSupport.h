#pragma once
// What the end-to-end tests need around the real programs: child processes whose output is
// read line by line as they run, a study server of its own (nimbrel-server on loopback) that
// can be stopped and started again on the same database and port, the server's export, and
// the comparison of exported records with the records the game says it sent.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel::e2e {

namespace fs = std::filesystem;
using nlohmann::json;

// A running program with standard output and error on one pipe. A reader thread drains the
// pipe all the time, so a chatty program (a server logging every request) never blocks on a
// full pipe while the test waits on something else.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {}) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            for (const std::string& e : environment)
                ::putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> args;
            for (const std::string& a : argv)
                args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            std::perror("execv");
            ::_exit(127);
        }
        ::close(fds[1]);
        out_ = fds[0];
        reader_ = std::thread([this] { drain(); });
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        stopReading_ = true;
        reader_.join();
        ::close(out_);
    }

    // The next line of output; none at the end of the output or after `timeoutSeconds`.
    std::optional<std::string> readLine(double timeoutSeconds = 300) {
        std::unique_lock lock(mutex_);
        const auto nextLine = [&] { return buffer_.find('\n') != std::string::npos; };
        if (!arrived_.wait_until(lock, deadlineIn(timeoutSeconds), [&] { return nextLine() || eof_; }))
            return std::nullopt;
        std::string line;
        if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
        } else {
            if (buffer_.empty()) return std::nullopt;
            line.swap(buffer_);
        }
        transcript_ += line + '\n';
        return line;
    }
    // Reads lines until one contains `text`; that line, or none at the end of the output or
    // after `timeoutSeconds` in all.
    std::optional<std::string> waitFor(const std::string& text, double timeoutSeconds = 300) {
        const auto deadline = deadlineIn(timeoutSeconds);
        while (auto line = readLine(secondsUntil(deadline)))
            if (line->find(text) != std::string::npos) return line;
        return std::nullopt;
    }
    // Reads everything to the end of the output, then the exit status (−1: killed by a signal).
    // A program still running after `timeoutSeconds` is killed, and the transcript says so.
    int finish(double timeoutSeconds = 300) {
        const auto deadline = deadlineIn(timeoutSeconds);
        while (readLine(secondsUntil(deadline))) {
        }
        if (!atEnd()) {
            transcript_ += "[killed after " + std::to_string(timeoutSeconds) + " s]\n";
            ::kill(pid_, SIGKILL);
        }
        return wait();
    }
    void signal(int sig) { ::kill(pid_, sig); }
    int wait() {
        if (!status_) {
            int raw = 0;
            ::waitpid(pid_, &raw, 0);
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        return *status_;
    }
    const std::string& transcript() const { return transcript_; }

  private:
    static std::chrono::steady_clock::time_point deadlineIn(double seconds) {
        return std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
    }
    static double secondsUntil(std::chrono::steady_clock::time_point deadline) {
        return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    }
    bool atEnd() {
        const std::lock_guard lock(mutex_);
        return eof_;
    }
    // Runs on `reader_`: moves the pipe's bytes into `buffer_` until the end of the output, or
    // until the destructor asks (a grandchild may hold the pipe open).
    void drain() {
        char chunk[4096];
        while (!stopReading_) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            const std::lock_guard lock(mutex_);
            if (n <= 0)
                eof_ = true;
            else
                buffer_.append(chunk, static_cast<std::size_t>(n));
            arrived_.notify_all();
            if (eof_) return;
        }
    }
    pid_t pid_ = -1;
    int out_ = -1;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string buffer_;  // read from the pipe, not yet taken as lines; guarded by `mutex_`
    bool eof_ = false;    // guarded by `mutex_`
    std::atomic<bool> stopReading_{false};
    std::thread reader_;
    std::string transcript_;
    std::optional<int> status_;
};

// Runs a program to its end with `input` on standard input; its exit status.
inline int runWithInput(const std::string& command, const std::string& input) {
    FILE* p = ::popen((command + " >/dev/null").c_str(), "w");
    if (!p) return -1;
    std::fputs(input.c_str(), p);
    const int raw = ::pclose(p);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The text of `line` between `before` and the next `after`; empty when absent.
inline std::string between(const std::string& line, const std::string& before, const std::string& after) {
    const auto start = line.find(before);
    if (start == std::string::npos) return {};
    const auto from = start + before.size();
    const auto end = line.find(after, from);
    return end == std::string::npos ? std::string() : line.substr(from, end - from);
}

inline std::vector<json> readJsonLines(const fs::path& file) {
    std::vector<json> rows;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) rows.push_back(json::parse(line));
    return rows;
}

// The events stream of a run, read back: each record the game handed over (with "seq" and
// "answer" "queued" or "refused"), the server's later answers, and earlier runs' records that
// this run got to the server.
struct EventsStreamFile {
    std::vector<json> handedOver;  // "queued" and "refused" lines, in order
    std::set<std::uint64_t> accepted, unsent;
    std::vector<json> earlierRun;  // accepted records of an earlier run

    explicit EventsStreamFile(const fs::path& file) {
        for (const json& line : readJsonLines(file)) {
            const std::string answer = line.value("answer", "");
            if (line.value("earlierRun", false))
                earlierRun.push_back(line);
            else if (answer == "queued" || answer == "refused")
                handedOver.push_back(line);
            else if (answer == "accepted")
                accepted.insert(line["seq"].get<std::uint64_t>());
            else if (answer == "unsent")
                unsent.insert(line["seq"].get<std::uint64_t>());
            else
                ADD_FAILURE() << "an events line without its answer: " << line.dump();
        }
    }
    // Records handed over with the given answer as the last word on them.
    std::vector<json> with(const std::string& answer) const {
        std::vector<json> out;
        for (const json& line : handedOver) {
            const auto seq = line["seq"].get<std::uint64_t>();
            const bool taken = accepted.count(seq) != 0;
            const std::string last = line["answer"] == "refused" ? "refused"
                                     : taken                     ? "accepted"
                                     : unsent.count(seq)         ? "unsent"
                                                                 : "unanswered";
            if (last == answer) out.push_back(line);
        }
        return out;
    }
    // What the server took, in the order handed over.
    std::vector<json> taken() const { return with("accepted"); }
    // Every record handed over, whatever became of it.
    std::vector<json> all() const { return handedOver; }
};

// A temporary folder per test, removed afterwards.
class E2eTest : public ::testing::Test {
  protected:
    fs::path dir =
        fs::temp_directory_path() / ("nimbrel-e2e-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir);
    }

    // The game's command line for an autopilot run with its data and events in this test's
    // folder. The sanitizer's quarantine is kept small so resident memory shows the game's own.
    std::vector<std::string> autopilotRun(const std::vector<std::string>& more) const {
        std::vector<std::string> argv = {NIMBREL_BINARY,
                                         "--headless",
                                         "--autopilot",
                                         "--data-dir",
                                         (dir / "data").string(),
                                         "--events-out",
                                         (dir / "events.jsonl").string()};
        argv.insert(argv.end(), more.begin(), more.end());
        return argv;
    }
    static std::vector<std::string> quietSanitizer() { return {"ASAN_OPTIONS=quarantine_size_mb=16"}; }
    // Tests that need whole games but not long ones play them as a novice, whose games last
    // about two minutes of game time; the careful autopilot's last a quarter of an hour and more,
    // and a run against a study server paces itself on the network.
    static std::vector<std::string> shortGames(std::vector<std::string> more) {
        more.insert(more.end(), {"--autopilot-skill", "novice"});
        return more;
    }
    static constexpr double kShortGamesSeconds = 600;

    // The events of the export of `db`, in arrival order.
    std::vector<json> exportedEvents(const fs::path& db) const {
        const fs::path out = dir / "export";
        Child exporter({NIMBREL_SERVER_BINARY, "export", "--db", db.string(), "--format", "jsonl", "--out",
                        out.string()});
        const int status = exporter.finish();
        EXPECT_EQ(status, 0) << exporter.transcript();
        return readJsonLines(out / "events.jsonl");
    }
};

// The records the game sent (its events stream) against those the server stored: the same
// records in the same order, none missing and none twice.
inline ::testing::AssertionResult sameRecords(const std::vector<json>& sent,
                                              const std::vector<json>& stored) {
    const std::size_t n = std::min(sent.size(), stored.size());
    for (std::size_t i = 0; i < n; ++i) {
        const json& a = sent[i];
        const json& b = stored[i];
        if (a["event"] != b["event_id"] || a["record"] != b["record"] || a["level"] != b["level"] ||
            std::abs(a["levelTime"].get<double>() - b["level_time"].get<double>()) > 1e-3)
            return ::testing::AssertionFailure()
                   << "record " << i << " differs: sent " << a.dump() << "\nstored " << b.dump();
    }
    if (sent.size() != stored.size())
        return ::testing::AssertionFailure()
               << sent.size() << " records sent, " << stored.size() << " stored";
    return ::testing::AssertionSuccess();
}

// A study's own research server: its database made once, then served, stopped and served
// again on the same port.
class StudyServer {
  public:
    static constexpr const char* kGameKey = "e2e-test-key-0123456789abcdefghi";  // 32 characters
    static constexpr const char* kUser = "rook";
    static constexpr const char* kPassword = "e2e-password-not-secret";

    explicit StudyServer(fs::path db) : db_(std::move(db)) {
        const std::string s = NIMBREL_SERVER_BINARY;
        const std::string d = " --db " + db_.string();
        auto run = [](const std::string& c) {
            Child child({"/bin/sh", "-c", c});
            return child.finish();
        };
        if (run(s + " init" + d) != 0) throw std::runtime_error("init failed");
        if (runWithInput(s + " add-game" + d + " --id 18 --open-enrollment 0",
                         std::string(kGameKey) + "\n") != 0)
            throw std::runtime_error("add-game failed");
        if (runWithInput(s + " add-user" + d + " --game 18 --name " + kUser + " --hash-cost minimal",
                         std::string(kPassword) + "\n") != 0)
            throw std::runtime_error("add-user failed");
        if (run(s + " set-status" + d + " --game 18 --logging 1") != 0)
            throw std::runtime_error("set-status failed");
    }
    // Serves on the port of the first start (any free one the first time).
    void start() {
        process_ = std::make_unique<Child>(std::vector<std::string>{NIMBREL_SERVER_BINARY, "serve", "--db",
                                                                    db_.string(), "--listen",
                                                                    "127.0.0.1:" + std::to_string(port_)});
        const std::string prefix = "listening on http://127.0.0.1:";
        const auto line = process_->waitFor(prefix, 60);
        if (!line) throw std::runtime_error("the server did not start: " + process_->transcript());
        port_ = std::stoi(line->substr(line->find(prefix) + prefix.size()));
    }
    // Stops the server (as an operator would, with SIGTERM) and waits for it to end.
    int stop() {
        process_->signal(SIGTERM);
        const int status = process_->finish();
        process_.reset();
        return status;
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/lumora/TRUNK/"; }
    // The environment a game needs to log in to this server with the autopilot.
    static std::vector<std::string> gameEnvironment() {
        return {std::string("NIMBREL_GAME_KEY=") + kGameKey, std::string("NIMBREL_AUTOPILOT_USER=") + kUser,
                std::string("NIMBREL_AUTOPILOT_PASSWORD=") + kPassword};
    }
    const fs::path& db() const { return db_; }

  private:
    fs::path db_;
    int port_ = 0;
    std::unique_ptr<Child> process_;
};

}  // namespace nimbrel::e2e

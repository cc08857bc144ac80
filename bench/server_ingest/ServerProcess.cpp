/*
 * Runs this program again as a child server, tied to it by two pipes: the child reports its port
 * on one, and closing the other asks it to end. A watchdog thread polls the child's memory and
 * kills it above the ceiling, but leaves the reaping to the main object. Only reap() sets gone_,
 * and stop() and kill() join the watchdog before they call it, so no signal goes to a pid that has
 * been reaped. killedForMemory_ is the one member the watchdog writes, hence atomic.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "ChildCommand.h"

namespace ingest {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kWatchEvery = std::chrono::milliseconds(20);

// The port line the child prints once it listens; nullopt when it ended or stayed silent.
std::optional<std::uint16_t> readPortLine(int fd) {
    std::string line;
    // One deadline for the whole line, so a child that sends a byte now and then cannot stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        char ch = 0;
        if (::read(fd, &ch, 1) != 1) return std::nullopt;
        if (ch == '\n') break;
        line += ch;
    }
    unsigned port = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), port);
    // The number must fill the whole line, so "8080x" is refused. 70000 parses as an unsigned and
    // needs the range check, or the cast would wrap it to 4464.
    if (ec != std::errc() || end != line.data() + line.size() || port == 0 || port > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace

ServerProcess::ServerProcess(const std::string& location, HashCost cost, const std::vector<int>& cores) {
    int in[2], out[2];
    // Close-on-exec, so a later server process does not hold this one's input open.
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    // Arguments and core set are prepared before fork(): in the child of a program with threads,
    // allocating could hang on a lock another thread held at that moment.
    const std::vector<std::string> argv = {"/proc/self/exe", "--serve", location, "--hash-cost",
                                           nameOf(cost)};
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    pid_ = ::fork();
    // In the child, _exit() skips the parent's exit handlers and buffered output. The dup2()
    // copies do not carry close-on-exec, so they stay open across execv().
    if (pid_ == 0) {
        if (!cores.empty() && ::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(126);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        closeInheritedFiles();
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    if (pid_ < 0) {
        ::close(out[0]);
        ::close(input_);
        throw std::runtime_error("fork failed");
    }
    // The parent has closed its own copy of the write end, so a child that dies early shows as end
    // of file here at once, not after the full 30 s.
    const auto port = readPortLine(out[0]);
    ::close(out[0]);
    if (!port) {
        // A constructor that throws gets no destructor call, so the child is ended and reaped and
        // the pipe closed by hand. The watchdog does not run yet, which is why kill() tests
        // joinable().
        kill();
        ::close(input_);
        throw std::runtime_error("the server process did not start");
    }
    port_ = *port;
    watchdog_ = std::jthread([this](std::stop_token stop) { watchMemory(stop); });
}

ServerProcess::~ServerProcess() {
    stop();
    // After kill() the stop() above returns early and leaves the pipe open, so it is closed here.
    if (input_ >= 0) ::close(input_);
}

std::optional<ProcessMemory> ServerProcess::memory() const {
    if (gone_) return std::nullopt;
    return processMemory(pid_);
}

void ServerProcess::watchMemory(std::stop_token stop) {
    while (!stop.stop_requested()) {
        const auto m = processMemory(pid_);
        if (m && m->residentBytes > kMemoryCeilingBytes) {
            ::kill(pid_, SIGKILL);
            // Set after the signal, so whoever sees the flag knows SIGKILL has been sent. The
            // child still has to be reaped by stop() or kill().
            killedForMemory_ = true;
            return;
        }
        std::this_thread::sleep_for(kWatchEvery);
    }
}

// Waits up to `wait` for the process to end; once reaped, its pid is never used again.
bool ServerProcess::reap(std::chrono::steady_clock::duration wait) {
    if (gone_) return true;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        int status = 0;
        // waitpid() has no timeout, so it is polled every 2 ms without blocking. An error also
        // counts as gone, but not as a clean exit.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || r < 0) {
            gone_ = true;
            exitedCleanly_ = r == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ServerProcess::kill() {
    if (gone_) return;
    // The watchdog must not signal a pid that, once reaped, may belong to another process.
    watchdog_.request_stop();
    if (watchdog_.joinable()) watchdog_.join();
    ::kill(pid_, SIGKILL);
    reap(std::chrono::hours(1));
    // Even a child that ended with status 0 just before the signal counts as not clean once kill()
    // was needed.
    exitedCleanly_ = false;
}

// A second call returns the first outcome. The watchdog is already joined while the grace period
// runs, so memory is not watched during shutdown.
bool ServerProcess::stop(std::chrono::seconds grace) {
    if (gone_) return exitedCleanly_;
    ::close(input_);
    input_ = -1;
    watchdog_.request_stop();
    if (watchdog_.joinable()) watchdog_.join();
    if (reap(grace)) return exitedCleanly_;
    kill();
    return false;
}

}  // namespace ingest

/*
 * Runs programs for the window tests through fork and execve, on a virtual X display served by
 * Xvfb. The command is resolved and its argument arrays are built before the fork, so the child
 * only rearranges descriptors and execs. XSession starts the server as a Child and waits for its
 * display number, which environment() then passes on as DISPLAY. Short tools go through run(),
 * which blocks until they end, while long-lived programs are Child objects, polled with running()
 * and ended by stop() or the destructor.
 */
#include "XSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace window_test {

namespace {

// argv and envp arrays for exec, with the strings they point into.
struct ExecArgs {
    std::vector<std::string> argText, envText;
    std::vector<char*> argv, envp;
    ExecArgs(std::vector<std::string> args, const std::map<std::string, std::string>& env)
        : argText(std::move(args)) {
        for (const auto& [k, v] : env)
            envText.push_back(k + "=" + v);
        for (auto& a : argText)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // Pointers are taken only after the last push_back into envText, since growth could move
        // the strings and leave envp dangling.
        for (auto& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    // A copy's pointers would still lead into the strings of the source object.
    ExecArgs(const ExecArgs&) = delete;
    ExecArgs& operator=(const ExecArgs&) = delete;
};

// In the child after fork: only async-signal-safe calls until exec.
[[noreturn]] void execOrDie(const ExecArgs& a) {
    ::execve(a.argv[0], a.argv.data(), a.envp.data());
    static constexpr char kMessage[] = "window test: exec failed\n";
    [[maybe_unused]] const auto ignored = ::write(2, kMessage, sizeof kMessage - 1);
    ::_exit(127);
}

std::string resolved(const std::string& program) {
    // execve does no PATH search, so a bare name is looked up here and a name with a slash is used
    // as it stands.
    if (program.find('/') != std::string::npos) return program;
    const auto found = findProgram(program);
    if (!found) throw std::runtime_error("no program " + program + " on PATH");
    return found->string();
}

std::vector<std::string> withResolvedProgram(std::vector<std::string> argv) {
    if (argv.empty()) throw std::invalid_argument("empty command");
    argv[0] = resolved(argv[0]);
    return argv;
}

}  // namespace

std::optional<std::filesystem::path> findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        const auto candidate = std::filesystem::path(dir) / name;
        // X_OK also succeeds on directories that may be entered, hence the second test.
        if (::access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate))
            return candidate;
    }
    return std::nullopt;
}

Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const std::filesystem::path& log, int extraFd) {
    const ExecArgs args(withResolvedProgram(argv), env);
    // Appending lets several processes share one log, as the X server and the tools' error output
    // do.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out < 0) throw std::runtime_error("cannot write " + log.string());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        // XSession names this number to Xvfb after -displayfd.
        if (extraFd >= 0) ::dup2(extraFd, 3);
        ::setpgid(0, 0);
        execOrDie(args);
    }
    ::close(out);
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
}

bool Child::running() {
    if (status_) return false;
    int raw = 0;
    const pid_t r = ::waitpid(pid_, &raw, WNOHANG);
    if (r == 0) return true;
    // A process can be reaped only once, so the result is cached for later calls. A failed exec
    // gives 127; death by a signal gives -1.
    status_ = r == pid_ && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return false;
}

// On false the process is still alive, and the caller may wait again or let the destructor kill
// it.
bool Child::stop(std::chrono::milliseconds patience) {
    if (!running()) return true;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        if (!running()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

Child::~Child() {
    // The pid test comes first because kill() with 0 or -1 would signal many processes.
    if (pid_ <= 0 || stop(std::chrono::seconds(5))) return;
    ::kill(pid_, SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
}

XSession::XSession(const std::filesystem::path& xvfb, int width, int height, const std::filesystem::path& log)
    : log_(log) {
    // Xvfb picks a free display number and writes it to the descriptor given by -displayfd.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_.emplace(std::vector<std::string>{xvfb.string(), "-displayfd", "3", "-screen", "0", screen,
                                             "-nolisten", "tcp", "-noreset"},
                    std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"}}, log, fds[1]);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on to the newline; "99\n" ends up as
    // display ":99". The 20 seconds apply to each wait, and a server that exits early ends the
    // loop through end of file.
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    if (number.empty()) throw std::runtime_error("Xvfb did not start; see " + log.string());
    display_ = ":" + number;
}

std::map<std::string, std::string> XSession::environment(
    const std::map<std::string, std::string>& extra) const {
    std::map<std::string, std::string> env = extra;
    const char* path = std::getenv("PATH");
    // A PATH given in extra wins, whereas DISPLAY is always overwritten.
    env.emplace("PATH", path ? path : "/usr/bin:/bin");
    env["DISPLAY"] = display_;
    return env;
}

XSession::ToolResult XSession::run(const std::vector<std::string>& argv) const {
    const ExecArgs args(withResolvedProgram(argv), environment({}));
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int err = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        if (err >= 0) ::dup2(err, 2);
        execOrDie(args);
    }
    ::close(fds[1]);
    if (err >= 0) ::close(err);
    ToolResult result;
    char buffer[4096];
    // Output is drained before waitpid, because a tool blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int raw = 0;
    if (pid > 0 && ::waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    return result;
}

}  // namespace window_test

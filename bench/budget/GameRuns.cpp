/*
 * Starts the game binary as a child process on autopilot, samples its memory while it runs and
 * turns its frame-time file into figures. A windowed run first brings up Xvfb, whose display
 * number reaches the game through DISPLAY. Each run works in a scratch directory holding the
 * player's data, the logs and the frame times, so order matters: directory, display, game, then
 * the figures once the game has exited with status 0. Success deletes the directory; a failed run
 * leaves it so that its logs can be read.
 */
#include "GameRuns.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace budget {

namespace fs = std::filesystem;

namespace {

// Resident memory of a process now, from /proc; 0 once it is gone.
double residentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The kernel gives VmRSS in kB, so 204800 becomes 200 MiB. An exited process not yet waited
    // for has no such line and also gives 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

// A virtual X display for the windowed run, taken down with this object.
class VirtualDisplay {
  public:
    // Xvfb picks a free display number and writes it to descriptor 3, the pipe's write end, once
    // it is ready. A failure on the way leaves display_ empty, which the caller tests.
    VirtualDisplay(const fs::path& log) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::dup2(fds[1], 3);
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char buffer[16] = {};
        // Blocks until Xvfb reports. With the parent's write end closed, an Xvfb that dies
        // silently makes this return 0 instead of hanging.
        const ssize_t n = pid_ > 0 ? ::read(fds[0], buffer, sizeof buffer - 1) : -1;
        ::close(fds[0]);
        // "99\n" becomes ":99".
        if (n > 0) display_ = ":" + std::string(buffer, buffer + std::strcspn(buffer, "\n"));
    }
    ~VirtualDisplay() {
        // kill(-1) would signal every process this user may signal, so a failed fork must not get
        // through.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, halves rounded up: ten values at p = 0.5 give 0.5 * 9 + 0.5 = 5, the sixth
    // smallest. The cap matters at p = 1, where the sum is 9.5.
    const auto i = static_cast<std::size_t>(std::min<double>(v.size() - 1, p * (v.size() - 1) + 0.5));
    return v[i];
}

void readFrameTimes(const fs::path& file, GameFigures& f) {
    std::ifstream in(file);
    std::vector<double> played;
    bool first = true;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        double end = 0, ms = 0;
        int loading = 0;
        if (!(fields >> end >> ms >> loading)) continue;
        ++f.frames;
        // The first frame counts from the program's start: it is the start-up, not a frame.
        if (first) {
            first = false;
            continue;
        }
        if (loading) {
            f.longestLoadingFrameMs = std::max(f.longestLoadingFrameMs, ms);
            // Overwritten by each loading frame, so the last one's end remains.
            f.loadedAtMs = end;
        } else {
            played.push_back(ms);
        }
    }
    f.frameMedianMs = percentile(played, 0.5);
    f.frameP99Ms = percentile(played, 0.99);
    const auto over = std::count_if(played.begin(), played.end(), [](double ms) { return ms > 20; });
    f.shareOver20Ms = played.empty() ? 0 : static_cast<double>(over) / static_cast<double>(played.size());
}

}  // namespace

GameFigures measureGame(const GameRun& run) {
    GameFigures f;
    const fs::path dir = fs::temp_directory_path() / ("nimbrel-budget-" + std::to_string(::getpid()) +
                                                      (run.windowed ? "-window" : "-headless"));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    // A player with the tutorial off: the games are ordinary ones.
    std::ofstream(dir / "data" / "ravenHighScore.json")
        << R"({"bestScore": 0, "isMusicOn": true, "isSFXOn": true, "isTutOn": false})";
    const std::string data = (dir / "data").string(), log = (dir / "game.log").string();
    const std::string times = (dir / "frames.txt").string(), games = std::to_string(run.games);

    std::optional<VirtualDisplay> x;
    if (run.windowed) {
        x.emplace(dir / "xvfb.log");
        if (x->display().empty()) {
            f.failure = "Xvfb did not start (" + (dir / "xvfb.log").string() + ")";
            return f;
        }
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Affinity survives exec, so setting it in the child pins the game but neither this
        // process nor Xvfb, which was forked earlier.
        if (run.cpus) sched_setaffinity(0, sizeof *run.cpus, &*run.cpus);
        std::freopen(log.c_str(), "w", stdout);
        std::freopen(log.c_str(), "a", stderr);
        if (x) {
            ::setenv("DISPLAY", x->display().c_str(), 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::execl(NIMBREL_BINARY, NIMBREL_BINARY, "--autopilot", "--autopilot-games", games.c_str(),
                    "--data-dir", data.c_str(), "--frame-times", times.c_str(), static_cast<char*>(nullptr));
        } else {
            ::execl(NIMBREL_BINARY, NIMBREL_BINARY, "--headless", "--autopilot", "--autopilot-games",
                    games.c_str(), "--data-dir", data.c_str(), "--frame-times", times.c_str(),
                    static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    if (pid < 0) {
        f.failure = "could not start " NIMBREL_BINARY;
        return f;
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        // Returns 0 while the game runs. On exit it fills in the usage of this child alone, which
        // keeps Xvfb out of the peak.
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0) {
            f.failure = "lost the game process";
            return f;
        }
        // A reading of 0 means the game has just exited, so the last live sample is kept.
        if (const double now = residentMiB(pid); now > 0) f.endMiB = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A failed exec lands here too, as status 127.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        f.failure = "the game run failed; see " + log;
        return f;
    }
    f.peakMiB = usage.ru_maxrss / 1024.0;
    readFrameTimes(times, f);
    fs::remove_all(dir);
    return f;
}

}  // namespace budget

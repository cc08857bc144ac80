#pragma once
// A virtual X display with programs on it, for tests that drive the real window: starts Xvfb on
// a display number it picks itself, starts and stops child programs with a chosen environment,
// and runs the X tools (xdotool, import) against that display.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace window_test {

// The first executable called `name` on PATH.
std::optional<std::filesystem::path> findProgram(const std::string& name);

// A started child process; destroying it ends the process (SIGTERM, then SIGKILL after 5 s).
class Child {
  public:
    // Starts `argv` with exactly `env`, standard output and error appended to `log`.
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
          const std::filesystem::path& log, int extraFd = -1);
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    // Whether the process is still running; once it ended, exitStatus() has its status.
    bool running();
    std::optional<int> exitStatus() const { return status_; }
    // Asks the process to end and waits up to `patience` for it; returns whether it ended.
    bool stop(std::chrono::milliseconds patience);

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class XSession {
  public:
    // Starts Xvfb with one screen of width × height × 24 bits, no TCP listener.
    XSession(const std::filesystem::path& xvfb, int width, int height, const std::filesystem::path& log);

    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }
    // The environment a program on this display gets: PATH, HOME and DISPLAY, plus `extra`.
    std::map<std::string, std::string> environment(const std::map<std::string, std::string>& extra) const;
    // Runs a tool on this display and waits for it; its standard output comes back.
    struct ToolResult {
        int status = -1;
        std::string output;
    };
    ToolResult run(const std::vector<std::string>& argv) const;

  private:
    std::string display_;
    std::filesystem::path log_;
    std::optional<Child> server_;
};

}  // namespace window_test

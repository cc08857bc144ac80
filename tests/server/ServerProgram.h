#pragma once
// The real nimbrel-server program as a child process: its administration commands, and `serve`
// on a free loopback port; and any other program run to its end.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct Child {
    pid_t pid = -1;
    int out = -1;  // its standard output
};

// Starts the server program with the given arguments and text on its standard input.
Child spawn(const std::vector<std::string>& args, const std::string& input);

// Runs a command to its end; returns its exit status (-1 when it did not exit normally).
int run(const std::vector<std::string>& args, const std::string& input = "");

struct Finished {
    int status = -1;     // the exit status; -1 when it did not exit normally
    std::string output;  // its standard output and standard error together
};

// Runs any program (argv[0] is its path) to its end with no input.
Finished runProgram(const std::vector<std::string>& argv);

// Starts `serve` on a free port; returns the child and the port from its first output line.
std::pair<Child, std::uint16_t> serve(const std::string& db);

// Sends the signal and waits for the child to end.
void stop(Child& c, int signal);

// A `serve` process that is stopped with SIGTERM when it goes out of scope.
class ServeProcess {
  public:
    explicit ServeProcess(const std::string& db);
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;
    std::uint16_t port() const { return port_; }

  private:
    Child child_;
    std::uint16_t port_ = 0;
};

}  // namespace testing_support

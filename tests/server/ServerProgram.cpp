#include "ServerProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <tuple>

namespace testing_support {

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

int run(const std::vector<std::string>& args, const std::string& input) {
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

ServeProcess::ServeProcess(const std::string& db) {
    std::tie(child_, port_) = serve(db);
}

ServeProcess::~ServeProcess() {
    stop(child_, SIGTERM);
}

}  // namespace testing_support

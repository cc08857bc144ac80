#include "ServerProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <tuple>

namespace testing_support {

namespace {

// Starts argv[0] with its arguments and text on its standard input; its standard error goes to
// its standard output or to /dev/null.
Child start(const std::vector<std::string>& argv, const std::string& input, bool keepErrors) {
    // The argument array is built before fork: the child only redirects and execs.
    std::vector<std::string> copy = argv;
    std::vector<char*> pointers;
    for (auto& a : copy)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // Close-on-exec, so that no other child (nor a daemon it starts) holds these pipes open.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (keepErrors) {
            dup2(out[1], STDERR_FILENO);
        } else {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
        }
        execv(copy[0].c_str(), pointers.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        throw std::runtime_error("write failed");
    close(in[1]);
    return {pid, out[0]};
}

// Reads the child's output to its end and waits for it; returns its exit status.
int finish(const Child& c, std::string* output) {
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(c.out, buffer, sizeof buffer)) > 0)
        if (output) output->append(buffer, static_cast<std::size_t>(n));
    close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Starts the server program with the given arguments and text on its standard input.
Child spawn(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{NIMBREL_SERVER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return start(argv, input, false);
}

int run(const std::vector<std::string>& args, const std::string& input) {
    return finish(spawn(args, input), nullptr);
}

Finished runProgram(const std::vector<std::string>& argv) {
    if (argv.empty()) throw std::invalid_argument("runProgram needs a program");
    Finished f;
    f.status = finish(start(argv, "", true), &f.output);
    return f;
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

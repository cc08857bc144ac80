/*
 * Starts a balancer through an external script and stops it again when the object is destroyed.
 * The state directory links the two calls: the script leaves the chosen port there, and the stop
 * command gets the same directory.
 */
#include "LoadBalancer.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ChildCommand.h"

namespace ingest {

std::optional<std::filesystem::path> LoadBalancer::script() {
    std::filesystem::path path = std::string(NIMBREL_SOURCE_DIR) + "/scripts/lb-front";
    if (const char* other = std::getenv("NIMBREL_BENCH_LB_FRONT"); other && *other) path = other;
    if (::access(path.c_str(), X_OK) != 0) return std::nullopt;
    return path;
}

LoadBalancer::LoadBalancer(std::filesystem::path script, std::filesystem::path state,
                           const std::vector<std::uint16_t>& backends)
    : script_(std::move(script)), state_(std::move(state)) {
    std::filesystem::create_directories(state_);
    std::vector<std::string> argv = {script_.string(), "start", state_.string()};
    for (const auto p : backends)
        argv.push_back(std::to_string(p));
    if (runCommand(argv, true) != 0) throw std::runtime_error(script_.string() + " start failed");
    std::ifstream in(state_ / "port");
    unsigned port = 0;
    // The range is checked before narrowing: the cast would turn 70000 into 4464.
    if (!(in >> port) || port == 0 || port > 65535) {
        // The destructor does not run when a constructor throws, so the balancer already started
        // has to be stopped here.
        runCommand({script_.string(), "stop", state_.string()}, true);
        throw std::runtime_error(script_.string() + " left no port in " + (state_ / "port").string());
    }
    port_ = static_cast<std::uint16_t>(port);
}

LoadBalancer::~LoadBalancer() {
    // A destructor must not throw, so a failure is only reported.
    if (runCommand({script_.string(), "stop", state_.string()}, true) != 0)
        std::fprintf(stderr, "bench_server_ingest: %s stop failed\n", script_.c_str());
}

}  // namespace ingest

#pragma once
// The server under test in a process of its own: this program run again with --serve (see
// ServeChild.h). Its memory is read from /proc while it runs, a watchdog kills it should its
// resident memory pass the ceiling (a misbehaving server then gives a figure, not a dead machine),
// and it can be killed outright to test what survives a crash.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HashCost.h"
#include "ProcessMemory.h"

namespace ingest {

class ServerProcess final {
  public:
    static constexpr std::uint64_t kMemoryCeilingBytes = 1024ull * 1024 * 1024;

    // Starts the server on the store at `location` and waits for its port (at most 30 s); throws
    // std::runtime_error when it does not start. With `cores`, it runs on those cores only.
    ServerProcess(const std::string& location, HashCost cost, const std::vector<int>& cores = {});
    // Stops it as stop() does.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t port() const { return port_; }
    // Now; nullopt once the process is gone.
    std::optional<ProcessMemory> memory() const;
    // True when the watchdog killed it for passing the memory ceiling.
    bool killedForMemory() const { return killedForMemory_.load(); }

    // SIGKILL now, and wait for it to be gone.
    void kill();
    // Closes its standard input, which tells it to stop, and waits up to `grace`; kills it after
    // that. True when it ended by itself with status 0.
    bool stop(std::chrono::seconds grace = std::chrono::seconds(10));

  private:
    void watchMemory(std::stop_token stop);
    bool reap(std::chrono::steady_clock::duration wait);

    pid_t pid_ = -1;
    int input_ = -1;
    std::uint16_t port_ = 0;
    bool gone_ = false;
    bool exitedCleanly_ = false;
    std::atomic<bool> killedForMemory_{false};
    std::jthread watchdog_;
};

}  // namespace ingest

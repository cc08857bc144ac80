#pragma once
// Cores of this machine shared out as separate machines would have them: a few of its own for
// each server process, the rest for the database, the balancer and the load generator.

#include <sys/types.h>

#include <optional>
#include <vector>

namespace ingest {

using Cores = std::vector<int>;

struct CpuSlices {
    std::vector<Cores> servers;  // one slice per server process
    Cores rest;                  // everything else in the run
};

// Slices of the cores this process may run on, or nullopt when there are too few for each
// server process to have cores of its own and leave the rest at least as many as all of them.
std::optional<CpuSlices> sliceCpus(int servers);

// Pins every thread of `pid` to `cores`; false when the system refuses.
bool pinProcess(pid_t pid, const Cores& cores);
// Pins `root` and its child processes (a database server and its workers, say).
bool pinProcessTree(pid_t root, const Cores& cores);

// Pins the calling thread (and so the threads and processes it starts) for its lifetime.
class PinnedThread final {
  public:
    explicit PinnedThread(const Cores& cores);
    ~PinnedThread();
    PinnedThread(const PinnedThread&) = delete;
    PinnedThread& operator=(const PinnedThread&) = delete;

  private:
    std::optional<Cores> before_;
};

}  // namespace ingest

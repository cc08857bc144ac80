#include "CpuSlices.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ingest {
namespace {

std::optional<Cores> coresOf(pid_t pid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(pid, sizeof set, &set) != 0) return std::nullopt;
    Cores cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

bool pin(pid_t tid, const Cores& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    return ::sched_setaffinity(tid, sizeof set, &set) == 0;
}

// The parent process id from /proc/PID/stat (the field after the parenthesised name).
std::optional<pid_t> parentOf(const std::filesystem::path& stat) {
    std::ifstream in(stat);
    std::string line;
    if (!std::getline(in, line)) return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    if (!(rest >> state >> parent)) return std::nullopt;
    return parent;
}

}  // namespace

std::optional<CpuSlices> sliceCpus(int servers) {
    const auto all = coresOf(0);
    if (!all || servers < 1) return std::nullopt;
    const int n = static_cast<int>(all->size());
    // A server process needs a fraction of what the database needs per record: about a sixth
    // of the machine each, and the rest at least as large as all the servers' slices.
    const int each = std::max(1, n / 6);
    if (n - servers * each < servers * each) return std::nullopt;
    CpuSlices slices;
    for (int s = 0; s < servers; ++s)
        slices.servers.emplace_back(all->end() - (s + 1) * each, all->end() - s * each);
    slices.rest.assign(all->begin(), all->end() - servers * each);
    return slices;
}

bool pinProcess(pid_t pid, const Cores& cores) {
    namespace fs = std::filesystem;
    std::error_code ec;
    bool ok = true;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        ok = pin(static_cast<pid_t>(std::stol(task.path().filename().string())), cores) && ok;
    return ok && !ec;
}

bool pinProcessTree(pid_t root, const Cores& cores) {
    namespace fs = std::filesystem;
    bool ok = pinProcess(root, cores);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (parentOf(entry.path() / "stat") == root) ok = pinProcess(std::stoi(name), cores) && ok;
    }
    return ok && !ec;
}

PinnedThread::PinnedThread(const Cores& cores) : before_(coresOf(0)) {
    if (!pin(0, cores)) before_.reset();
}

PinnedThread::~PinnedThread() {
    if (before_) pin(0, *before_);
}

}  // namespace ingest

#pragma once
// The load balancer in front of several server processes: scripts/lb-front (HAProxy on a free
// 127.0.0.1 port). NIMBREL_BENCH_LB_FRONT may name another script with the same interface:
//   lb-front start STATE_DIR BACKEND_PORT...   writes the balancer's port to STATE_DIR/port
//   lb-front stop STATE_DIR

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace ingest {

class LoadBalancer final {
  public:
    // The script, when there is one to run.
    static std::optional<std::filesystem::path> script();

    // Throws std::runtime_error when the balancer does not start.
    LoadBalancer(std::filesystem::path script, std::filesystem::path state,
                 const std::vector<std::uint16_t>& backends);
    ~LoadBalancer();
    LoadBalancer(const LoadBalancer&) = delete;
    LoadBalancer& operator=(const LoadBalancer&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    std::filesystem::path script_;
    std::filesystem::path state_;
    std::uint16_t port_ = 0;
};

}  // namespace ingest

#pragma once
// Where the server under test answers on 127.0.0.1. A server started again after a kill answers on
// a new port and publishes it here; connections made from then on go there.

#include <atomic>
#include <cstdint>

namespace ingest {

class ServerAddress final {
  public:
    explicit ServerAddress(std::uint16_t port) : port_(port) {}
    ServerAddress(const ServerAddress&) = delete;
    ServerAddress& operator=(const ServerAddress&) = delete;

    std::uint16_t port() const { return port_.load(); }
    void setPort(std::uint16_t port) { port_.store(port); }

  private:
    std::atomic<std::uint16_t> port_;
};

}  // namespace ingest

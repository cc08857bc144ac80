#pragma once
// A plain TCP connection to a loopback port for tests that must control every byte a client
// sends: partial requests, slow requests, endless headers.

#include <chrono>
#include <cstdint>
#include <string>

namespace testing_support {

class RawConnection {
  public:
    // Connects to 127.0.0.1:port; throws when it cannot.
    explicit RawConnection(std::uint16_t port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the server has closed (or reset) the connection.
    bool send(const std::string& bytes);
    // Everything the server sends until it closes the connection or `limit` passes.
    std::string readUntilClosed(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads what arrives within `limit`; stops early once `enough` bytes came.
    std::string read(std::chrono::milliseconds limit, std::size_t enough = 1);
    // True when the server closed the connection within `limit` (bytes it sent are dropped).
    bool closedWithin(std::chrono::milliseconds limit);

  private:
    int fd_ = -1;
    bool closed_ = false;
};

// Sends one request on a new connection and returns all the server answered until it closed.
std::string exchange(std::uint16_t port, const std::string& request);

}  // namespace testing_support

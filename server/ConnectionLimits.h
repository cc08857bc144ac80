#pragma once
// Caps on open connections, per client address and in all. A connection holds its place through
// a Slot, which gives it back when the connection goes.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace nimbrel::server {

class ConnectionLimits final {
  public:
    enum class Refusal { TooManyFromAddress, TooManyInAll };

    class Slot final {
      public:
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        Slot(Slot&& other) noexcept : limits_(other.limits_), address_(std::move(other.address_)) {
            other.limits_ = nullptr;
        }
        Slot& operator=(Slot&&) = delete;
        ~Slot();

      private:
        friend class ConnectionLimits;
        Slot(ConnectionLimits& limits, std::string address)
            : limits_(&limits), address_(std::move(address)) {}
        ConnectionLimits* limits_;
        std::string address_;
    };

    ConnectionLimits(std::size_t maxInAll, std::size_t maxPerAddress);
    ConnectionLimits(const ConnectionLimits&) = delete;
    ConnectionLimits& operator=(const ConnectionLimits&) = delete;

    // A place for one more connection from this address, or why there is none.
    struct Admission {
        std::optional<Slot> slot;
        Refusal refusal = Refusal::TooManyInAll;
    };
    Admission admit(const std::string& address);

    std::size_t open() const;
    std::size_t openFrom(const std::string& address) const;

  private:
    void release(const std::string& address);

    const std::size_t maxInAll_;
    const std::size_t maxPerAddress_;
    mutable std::mutex mutex_;
    std::size_t open_ = 0;
    std::map<std::string, std::size_t> perAddress_;
};

}  // namespace nimbrel::server

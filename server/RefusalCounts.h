#pragma once
// How many calls were refused since the server started, by cause: what the study console shows
// as errors by cause. Counted in memory, per process; the causes are short fixed texts (never a
// key, password or anything a client sent), and their number is capped.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::server {

class RefusalCounts final {
  public:
    static constexpr std::size_t kMaxCauses = 64;

    void count(const std::string& cause);
    // Every cause with its count, most frequent first.
    std::vector<std::pair<std::string, std::int64_t>> snapshot() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t> counts_;
};

}  // namespace nimbrel::server

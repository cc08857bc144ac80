#include "server/LimitLog.h"

#include "server/Text.h"

namespace nimbrel::server {
namespace {

// Addresses quiet for a whole interval are forgotten once the table grows this large.
constexpr std::size_t kPruneAt = 4096;

}  // namespace

LimitLog::LimitLog(LogSink sink, std::chrono::seconds interval, std::string label)
    : sink_(std::move(sink)), interval_(interval), label_(std::move(label)) {}

void LimitLog::report(const std::string& address, const std::string& what, Clock::time_point now) {
    std::size_t earlier = 0;
    {
        const std::lock_guard lock(mutex_);
        // At most once a second: under a flood from many addresses a pass per report would make
        // every report cost the whole table.
        if (addresses_.size() >= kPruneAt && now - lastPrune_ >= std::chrono::seconds(1)) {
            lastPrune_ = now;
            for (auto it = addresses_.begin(); it != addresses_.end();)
                it = now - it->second.lastLine >= interval_ ? addresses_.erase(it) : std::next(it);
        }
        const auto [it, fresh] = addresses_.try_emplace(address, Quiet{now, 0});
        if (!fresh) {
            if (now - it->second.lastLine < interval_) {
                ++it->second.unlogged;
                return;
            }
            earlier = it->second.unlogged;
            it->second = Quiet{now, 0};
        }
    }
    std::string line = label_ + ": " + logSafe(address, 64) + ": " + what;
    if (earlier > 0)
        line += " (and " + std::to_string(earlier) + " more from that address since its last line)";
    sink_(line);
}

}  // namespace nimbrel::server

#include "server/LoginThrottle.h"

#include <algorithm>

namespace nimbrel::server {
namespace {

constexpr auto kHour = std::chrono::hours(1);
constexpr std::size_t kPruneAbove = 10000;

}  // namespace

LoginThrottle::LoginThrottle(const Settings& settings) : settings_(settings) {}

LoginThrottle::Verdict LoginThrottle::admit(const std::string& nameKey, const std::string& address,
                                            Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    prune(now);
    auto& name = names_[nameKey];
    auto& addr = addresses_[address];
    name.lastUse = addr.lastUse = now;
    while (!name.checks.empty() && now - name.checks.front() >= kHour)
        name.checks.pop_front();
    if (now < name.notBefore || now < addr.notBefore) return Verdict::Wait;
    if (static_cast<int>(name.checks.size()) >= settings_.maxCheckedLoginsPerHour) return Verdict::Wait;
    name.checks.push_back(now);
    return Verdict::Check;
}

void LoginThrottle::fail(Entry& e, int freeFailures, Clock::time_point now) {
    ++e.failures;
    const int over = e.failures - freeFailures;
    if (over <= 0) return;
    auto delay = settings_.firstLoginDelay;
    for (int i = 1; i < over && delay < settings_.maxLoginDelay; ++i)
        delay *= 2;
    e.notBefore = now + std::min(delay, settings_.maxLoginDelay);
}

void LoginThrottle::record(const std::string& nameKey, const std::string& address, bool success,
                           Clock::time_point now) {
    const std::lock_guard lock(mutex_);
    auto& name = names_[nameKey];
    auto& addr = addresses_[address];
    if (success) {
        name.failures = 0;
        name.notBefore = {};
        addr.failures = 0;
        addr.notBefore = {};
        return;
    }
    fail(name, settings_.freeFailuresPerName, now);
    fail(addr, settings_.freeFailuresPerAddress, now);
}

void LoginThrottle::prune(Clock::time_point now) {
    for (auto* table : {&names_, &addresses_}) {
        if (table->size() <= kPruneAbove) continue;
        std::erase_if(*table, [&](const auto& item) {
            return now - item.second.lastUse > kHour && now >= item.second.notBefore;
        });
    }
}

}  // namespace nimbrel::server

#include "server/RefusalCounts.h"

#include <algorithm>

namespace nimbrel::server {

void RefusalCounts::count(const std::string& cause) {
    const std::lock_guard lock(mutex_);
    auto it = counts_.find(cause);
    if (it == counts_.end() && counts_.size() >= kMaxCauses)
        it = counts_.try_emplace("other causes", 0).first;
    else if (it == counts_.end())
        it = counts_.emplace(cause, 0).first;
    ++it->second;
}

std::vector<std::pair<std::string, std::int64_t>> RefusalCounts::snapshot() const {
    std::vector<std::pair<std::string, std::int64_t>> out;
    {
        const std::lock_guard lock(mutex_);
        out.assign(counts_.begin(), counts_.end());
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

}  // namespace nimbrel::server

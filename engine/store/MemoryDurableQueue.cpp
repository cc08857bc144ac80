// The in-memory queue: for runs without a data folder, and when the file cannot be opened.
#include <algorithm>

#include "engine/store/DurableQueue.h"

namespace engine {

namespace {

// Items are added in id order and erased without reordering, so list() returns the oldest first
// without sorting.
class MemoryDurableQueue final : public DurableQueue {
  public:
    std::int64_t append(const std::string& scope, const std::string& payload) override {
        // Incrementing first makes the first id 1. The counter ignores removals: after appending 1
        // and 2 and removing 2, the next id is 3.
        items_.push_back({++lastId_, scope, payload});
        return lastId_;
    }
    void remove(std::int64_t id) override {
        // An unknown id matches nothing and leaves the list as it was.
        std::erase_if(items_, [id](const Item& item) { return item.id == id; });
    }
    std::vector<Item> list(const std::string& scope) const override {
        std::vector<Item> found;
        std::copy_if(items_.begin(), items_.end(), std::back_inserter(found),
                     [&](const Item& item) { return item.scope == scope; });
        return found;
    }
    std::size_t size() const override { return items_.size(); }

  private:
    std::int64_t lastId_ = 0;
    std::vector<Item> items_;
};

}  // namespace

std::unique_ptr<DurableQueue> DurableQueue::inMemory() {
    return std::make_unique<MemoryDurableQueue>();
}

}  // namespace engine

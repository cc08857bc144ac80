/*
 * Stores typed listeners and delivers events to them, first on the target and then, for bubbling
 * events, up the bubbleParent chain. Each function is held through a shared pointer, which
 * invokeListeners copies before calling anything. Removal empties the shared function, so a
 * dispatch under way skips it, while a listener added to the object being served waits for the
 * next event.
 */
#include "engine/display/EventDispatcher.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Counts additions across all dispatchers and does not fall on removal. Relaxed order is enough
// for the number itself, but it orders no other memory.
std::atomic<std::uint64_t> enterFrameAdds{0};
}

std::uint64_t EventDispatcher::enterFrameListenersAdded() {
    return enterFrameAdds.load(std::memory_order_relaxed);
}

ListenerId EventDispatcher::addEventListener(std::string_view type, Listener listener) {
    const ListenerId id = nextId_++;
    listeners_.push_back({id, std::string(type), std::make_shared<Listener>(std::move(listener))});
    if (type == Event::ENTER_FRAME) enterFrameAdds.fetch_add(1, std::memory_order_relaxed);
    listenersChanged(type);
    return id;
}

void EventDispatcher::removeEventListener(ListenerId id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == listeners_.end()) return;
    *it->fn = nullptr;
    // Taken out before the erase destroys the entry, as listenersChanged needs it afterwards.
    const std::string type = std::move(it->type);
    listeners_.erase(it);
    listenersChanged(type);
}

void EventDispatcher::removeEventListeners(std::string_view type) {
    const auto before = listeners_.size();
    std::erase_if(listeners_, [type](Entry& e) {
        if (!type.empty() && e.type != type) return false;
        *e.fn = nullptr;
        return true;
    });
    // The hook runs once however many listeners went, and not at all when nothing matched.
    if (listeners_.size() != before) listenersChanged(type);
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [type](const Entry& e) { return e.type == type; });
}

void EventDispatcher::invokeListeners(Event& event) {
    if (listeners_.empty()) return;
    std::vector<std::shared_ptr<Listener>> toCall;
    for (const Entry& e : listeners_)
        if (e.type == event.type()) toCall.push_back(e.fn);
    event.currentTarget_ = this;
    for (const auto& fn : toCall) {
        if (event.stopsImmediately_) break;
        // The function is empty when an earlier listener in this loop removed it.
        if (*fn) (*fn)(event);
    }
}

void EventDispatcher::dispatchEvent(Event& event) {
    event.target_ = this;
    // Cleared so that an event object stopped in one dispatch can be sent again.
    event.stopsPropagation_ = event.stopsImmediately_ = false;
    // The chain is fixed before any listener runs, and every link is kept alive, so a listener
    // may remove or drop objects of the chain safely.
    std::vector<EventDispatcher*> chain{this};
    if (event.bubbles())
        for (EventDispatcher* p = bubbleParent(); p; p = p->bubbleParent())
            chain.push_back(p);
    std::vector<std::shared_ptr<const void>> alive;
    alive.reserve(chain.size());
    for (EventDispatcher* d : chain)
        alive.push_back(d->keepAlive());
    for (EventDispatcher* d : chain) {
        d->invokeListeners(event);
        if (event.stopsPropagation_) break;
    }
}

void EventDispatcher::dispatchEventWith(std::string_view type, bool bubbles) {
    Event e{std::string(type), bubbles};
    dispatchEvent(e);
}

}  // namespace engine

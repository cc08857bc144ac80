#pragma once
// Listeners by event type, removable by the id handed out when they were added.
// Listeners added during a dispatch do not run in it; listeners removed during it do not run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/Event.h"

namespace engine {

using ListenerId = std::uint64_t;

class EventDispatcher {
  public:
    using Listener = std::function<void(Event&)>;

    EventDispatcher() = default;
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;
    virtual ~EventDispatcher() = default;

    ListenerId addEventListener(std::string_view type, Listener listener);
    void removeEventListener(ListenerId id);
    // Removes every listener of `type`, or of every type when `type` is empty.
    void removeEventListeners(std::string_view type = {});
    bool hasEventListener(std::string_view type) const;

    // Runs the listeners of this object, then, for a bubbling event, those of each ancestor.
    void dispatchEvent(Event& event);
    void dispatchEventWith(std::string_view type, bool bubbles = false);

    // How many enter-frame listeners have been added, ever, to any object: a broadcast that sees
    // it change knows its list of listening objects may have missed one.
    static std::uint64_t enterFrameListenersAdded();

  protected:
    // Called after listeners of `type` were added or removed (`type` empty: of every type).
    virtual void listenersChanged(std::string_view /*type*/) {}
    // The next object up the bubbling chain; display objects answer with their parent.
    virtual EventDispatcher* bubbleParent() const { return nullptr; }
    // Runs this object's own listeners for `event` without bubbling.
    void invokeListeners(Event& event);
    // Holds the object alive while its listeners run; display objects return themselves.
    virtual std::shared_ptr<const void> keepAlive() const { return nullptr; }

  private:
    struct Entry {
        ListenerId id;
        std::string type;
        std::shared_ptr<Listener> fn;  // reset when removed, so a running dispatch skips it
    };
    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace engine

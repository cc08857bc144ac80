#pragma once
// Display-list events: a type text, an optional bubbling flag, and the objects it passes.

#include <string>
#include <string_view>

namespace engine {

class EventDispatcher;

class Event {
  public:
    // Event types the engine itself sends.
    static constexpr std::string_view ADDED = "added";
    static constexpr std::string_view ADDED_TO_STAGE = "addedToStage";
    static constexpr std::string_view REMOVED = "removed";
    static constexpr std::string_view REMOVED_FROM_STAGE = "removedFromStage";
    static constexpr std::string_view ENTER_FRAME = "enterFrame";
    static constexpr std::string_view TRIGGERED = "triggered";
    static constexpr std::string_view COMPLETE = "complete";
    static constexpr std::string_view TOUCH = "touch";

    explicit Event(std::string type, bool bubbles = false) : type_(std::move(type)), bubbles_(bubbles) {}
    virtual ~Event() = default;

    const std::string& type() const { return type_; }
    bool bubbles() const { return bubbles_; }
    // The object the event was dispatched on, and the one whose listeners run now.
    EventDispatcher* target() const { return target_; }
    EventDispatcher* currentTarget() const { return currentTarget_; }
    // Listeners of the current object still run; no object further up the chain gets the event.
    void stopPropagation() { stopsPropagation_ = true; }
    // Not even the remaining listeners of the current object run.
    void stopImmediatePropagation() { stopsPropagation_ = stopsImmediately_ = true; }
    bool propagationStopped() const { return stopsPropagation_; }

    // Typed access for listeners: nullptr when the event is of another class.
    template <class E>
    E* as() {
        return dynamic_cast<E*>(this);
    }

  private:
    friend class EventDispatcher;
    std::string type_;
    bool bubbles_;
    EventDispatcher* target_ = nullptr;
    EventDispatcher* currentTarget_ = nullptr;
    bool stopsPropagation_ = false;
    bool stopsImmediately_ = false;
};

// Sent to every object on the stage once per frame, before the animation clock advances.
class EnterFrameEvent final : public Event {
  public:
    explicit EnterFrameEvent(double passedSeconds)
        : Event(std::string(ENTER_FRAME)), passedSeconds_(passedSeconds) {}
    double passedTime() const { return passedSeconds_; }

  private:
    double passedSeconds_;
};

}  // namespace engine

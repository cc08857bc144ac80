#pragma once
// The operating system as the main loop sees it: a source of events and a renderer. One
// implementation opens an SDL window; the headless one takes scripted events and draws
// off-screen or nowhere.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/app/PlatformEvent.h"
#include "engine/gfx/Renderer.h"

namespace engine {

class Platform {
  public:
    virtual ~Platform() = default;
    // Appends pending events to `out`, waiting at most `maxWaitMs` for the first one (0: do
    // not wait).
    virtual void poll(std::vector<PlatformEvent>& out, double maxWaitMs) = 0;
    // Ends a wait in poll early. Safe to call from any thread.
    virtual void wake() = 0;
    virtual Renderer& renderer() = 0;
    // Typed text is wanted (an overlay input field has the keyboard focus) or not any more. On
    // touch devices this brings up or hides the on-screen keyboard. Platforms without text
    // entry ignore it.
    virtual void setTextInput(bool /*on*/) {}
};

// No window: events come from a script (`push`), frames go to the given renderer.
class HeadlessPlatform final : public Platform {
  public:
    explicit HeadlessPlatform(std::unique_ptr<Renderer> renderer) : renderer_(std::move(renderer)) {}

    // Delivered at the next turn of the loop, in the order pushed. Safe from any thread.
    void push(const PlatformEvent& e) {
        std::lock_guard lock(mutex_);
        pending_.push_back(e);
    }
    void poll(std::vector<PlatformEvent>& out, double) override {
        std::lock_guard lock(mutex_);
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
    void wake() override {}
    Renderer& renderer() override { return *renderer_; }
    // Text input does nothing here; the last request is kept so tests can see it.
    void setTextInput(bool on) override { textInput_ = on; }
    bool textInput() const { return textInput_; }

  private:
    std::unique_ptr<Renderer> renderer_;
    bool textInput_ = false;
    std::mutex mutex_;
    std::vector<PlatformEvent> pending_;
};

}  // namespace engine

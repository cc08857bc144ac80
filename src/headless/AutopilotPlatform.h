#pragma once
// A platform that adds the autopilot's input to a real one's: windowed autopilot runs see the
// window's own events (closing it, the Back key) and the autopilot's touches, in turn.

#include <memory>
#include <mutex>
#include <vector>

#include "engine/app/Platform.h"

namespace nimbrel {

class AutopilotPlatform final : public engine::Platform {
  public:
    explicit AutopilotPlatform(std::unique_ptr<engine::Platform> inner) : inner_(std::move(inner)) {}

    // Delivered at the next turn of the loop, after the real platform's events.
    void push(const engine::PlatformEvent& e) {
        std::lock_guard lock(mutex_);
        pending_.push_back(e);
    }
    void poll(std::vector<engine::PlatformEvent>& out, double maxWaitMs) override {
        bool any = false;
        {
            std::lock_guard lock(mutex_);
            any = !pending_.empty();
        }
        inner_->poll(out, any ? 0 : maxWaitMs);
        std::lock_guard lock(mutex_);
        out.insert(out.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
    void wake() override { inner_->wake(); }
    engine::Renderer& renderer() override { return inner_->renderer(); }
    void setTextInput(bool on) override { inner_->setTextInput(on); }

  private:
    std::unique_ptr<engine::Platform> inner_;
    std::mutex mutex_;
    std::vector<engine::PlatformEvent> pending_;
};

}  // namespace nimbrel

#pragma once
// A frame animation for the overlay (the wait spinner): a movie clip that runs on the
// overlay's clock while it is on the overlay, so it keeps turning while the display list is
// halted, and stands still (taken off the clock) while it is not shown.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/MovieClip.h"

namespace engine {

class AnimationClock;
class NativeOverlay;

class FrameAnimation final : public DisplayObjectContainer {
  public:
    // Runs on `overlay`'s clock (the animation may outlive the overlay; it stops then). Needs
    // at least one frame.
    FrameAnimation(const NativeOverlay& overlay, std::vector<Texture> frames, double fps = 12);
    ~FrameAnimation() override;

    MovieClip& clip() { return *clip_; }
    void play() { clip_->play(); }
    void stop() { clip_->stop(); }

    // The frames `prefix`0001.png, `prefix`0002.png, ... of `dir`, up to the first number
    // missing. Throws std::runtime_error when there is not even the first.
    static std::vector<Texture> loadFrames(const std::filesystem::path& dir, const std::string& prefix);

  private:
    std::weak_ptr<AnimationClock> clock_;
    std::shared_ptr<MovieClip> clip_;
};

}  // namespace engine

#pragma once
// A frame animation: an image that steps through its textures at a frame rate, driven by the
// animation clock (add it to one). Every frame lasts 1 / fps seconds.
//
// A clip that does not loop stops on its last frame and counts as complete from then on, until
// it is rewound (setCurrentFrame, stop). A looping clip starts over and never completes. Both
// send Event::COMPLETE each time they reach the end.

#include <vector>

#include "engine/anim/Animatable.h"
#include "engine/display/Image.h"

namespace engine {

class MovieClip final : public Image, public Animatable {
  public:
    // Needs at least one texture; throws std::invalid_argument otherwise.
    MovieClip(std::vector<Texture> frames, double fps = 12);

    int numFrames() const { return static_cast<int>(frames_.size()); }
    const Texture& frameTexture(int i) const { return frames_.at(static_cast<std::size_t>(i)); }
    double fps() const { return fps_; }
    // Keeps the current frame and the position within it.
    void setFps(double fps);
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    int currentFrame() const { return frame_; }
    // Moves to the start of frame `i` (clamped to the frames there are).
    void setCurrentFrame(int i);
    double totalTime() const { return numFrames() / fps_; }
    double currentTime() const { return time_; }
    bool isPlaying() const { return playing_; }
    bool isComplete() const { return !loop_ && time_ >= totalTime(); }

    void play() { playing_ = true; }
    void pause() { playing_ = false; }
    // Pauses and rewinds to frame 0.
    void stop();

    void advanceTime(double seconds) override;

  private:
    void showFrame(int i);
    std::vector<Texture> frames_;
    double fps_;
    double time_ = 0;
    int frame_ = 0;
    bool loop_ = true;
    bool playing_ = true;
};

}  // namespace engine

/*
 * Turns elapsed time into a frame index and swaps the inherited image's texture when that index
 * changes. Seeking and stopping use the same frame switch as the clock.
 */
#include "engine/display/MovieClip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

namespace {
std::vector<Texture> nonEmpty(std::vector<Texture> frames) {
    if (frames.empty()) throw std::invalid_argument("a movie clip needs at least one frame");
    return frames;
}
// The negated comparison also rejects NaN.
double positive(double fps) {
    if (!(fps > 0)) throw std::invalid_argument("a movie clip needs a positive frame rate");
    return fps;
}
}  // namespace

// `nonEmpty` works on a copy, so `frames` is still whole when it is moved afterwards.
MovieClip::MovieClip(std::vector<Texture> frames, double fps)
    : Image(nonEmpty(frames).front()), frames_(std::move(frames)), fps_(positive(fps)) {}

void MovieClip::setFps(double fps) {
    fps = positive(fps);
    // Rescaling keeps the frame: 0.5 s at 12 fps is frame 6, and so is 0.25 s at 24 fps.
    time_ *= fps_ / fps;
    fps_ = fps;
}

void MovieClip::setCurrentFrame(int i) {
    i = std::clamp(i, 0, numFrames() - 1);
    time_ = i / fps_;
    showFrame(i);
}

void MovieClip::stop() {
    playing_ = false;
    setCurrentFrame(0);
}

void MovieClip::showFrame(int i) {
    frame_ = i;
    setTexture(frames_[static_cast<std::size_t>(i)]);
}

void MovieClip::advanceTime(double seconds) {
    if (!playing_ || seconds <= 0) return;
    const double total = totalTime();
    if (loop_ && time_ >= total) time_ = 0;
    if (time_ >= total) return;  // complete: stays on its last frame

    time_ += seconds;
    // Sums of frame intervals fall a hair short of exact times; count those as arrived.
    constexpr double kEps = 1e-9;
    int completions = 0;
    if (time_ + kEps >= total) {
        if (loop_) {
            // A long step can pass several ends: 2.5 s of a 1 s clip gives two completions and
            // leaves 0.5 s.
            completions = static_cast<int>((time_ + kEps) / total);
            time_ = std::max(0.0, time_ - completions * total);
        } else {
            completions = 1;
            time_ = total;
        }
    }
    const int frame = std::min(numFrames() - 1, static_cast<int>(std::floor(time_ * fps_ + kEps)));
    if (frame != frame_) showFrame(frame);
    // Sent last, so listeners see the new time and frame; one that turns looping off ends the
    // repeats.
    for (int i = 0; i < completions; ++i) {
        dispatchEventWith(Event::COMPLETE);
        if (!loop_) break;
    }
}

}  // namespace engine

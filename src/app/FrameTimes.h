#pragma once
// `nimbrel --frame-times FILE`: one line per frame, written as the run goes, with the wall
// time of the frame's end since the recording began, the time since the previous frame's end
// (what the player sees as that frame's time; the first frame counts from the start) and
// whether the loading screen was still up:
//
//   # end_ms frame_ms loading
//   1234.567 16.712 1
//
// Times are in milliseconds on the steady clock, whatever clock the game runs on.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace nimbrel {

class FrameTimes final {
  public:
    // Throws std::runtime_error naming the file when it cannot be written.
    FrameTimes(const std::filesystem::path& file, std::function<bool()> loading);
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // Called at the end of every frame.
    void frameEnded();

  private:
    using Clock = std::chrono::steady_clock;
    std::ofstream out_;
    std::function<bool()> loading_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
};

}  // namespace nimbrel

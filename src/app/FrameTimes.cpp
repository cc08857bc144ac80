/*
 * Measures each frame from the end of the one before and appends the result as a text line.
 */
#include "src/app/FrameTimes.h"

#include <cstdio>
#include <stdexcept>

namespace nimbrel {

FrameTimes::FrameTimes(const std::filesystem::path& file, std::function<bool()> loading)
    : out_(file), loading_(std::move(loading)) {
    if (!out_) throw std::runtime_error("cannot write frame times to " + file.string());
    out_ << "# end_ms frame_ms loading\n";
}

void FrameTimes::frameEnded() {
    // One reading serves both columns and last_, so no time is lost between frames: ends at 20 and
    // 36.5 ms give frame times 20 and 16.5.
    const Clock::time_point now = Clock::now();
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    char line[80];
    std::snprintf(line, sizeof line, "%.3f %.3f %d\n", ms(now - start_), ms(now - last_),
                  loading_ && loading_() ? 1 : 0);
    out_ << line;
    last_ = now;
}

}  // namespace nimbrel

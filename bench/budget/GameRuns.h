#pragma once
// Whole games of the real program, measured from outside: the autopilot logs in and plays,
// headless or in a window on a virtual X display (Xvfb), while the program writes its frame
// times (`nimbrel --frame-times`) and this side samples its resident memory.

#include <sched.h>

#include <optional>
#include <string>
#include <vector>

namespace budget {

struct GameRun {
    bool windowed = false;
    int games = 1;
    std::optional<cpu_set_t> cpus;  // the processors the game may use; default: this process's
};

struct GameFigures {
    std::string failure;    // empty when the run succeeded
    double peakMiB = 0;     // peak resident memory of the whole run
    double endMiB = 0;      // resident memory at the last sample, as the games end
    double loadedAtMs = 0;  // wall time from the start to the loading screen's end
    double longestLoadingFrameMs = 0;
    double frameMedianMs = 0, frameP99Ms = 0;
    double shareOver20Ms = 0;  // of the frames after loading, in [0, 1]
    int frames = 0;
};

// Runs the game as `run` says and measures it; `failure` says why when it could not.
GameFigures measureGame(const GameRun& run);

}  // namespace budget

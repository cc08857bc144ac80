#pragma once
// Plays a headless script into a running application: each line's input is handed to the
// platform just before the first frame at or after its time, and screenshots are taken right
// after that frame is drawn.

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/app/Application.h"
#include "engine/gfx/SdlRenderer.h"
#include "src/headless/HeadlessScript.h"

namespace nimbrel {

class ScriptPlayer {
  public:
    // `screenshots` may be null when no folder was given; then screenshot lines are an error.
    ScriptPlayer(std::vector<ScriptLine> lines, engine::Application& app, engine::HeadlessPlatform& platform,
                 engine::OffscreenRenderer& renderer, std::optional<std::filesystem::path> screenshotDir);

    // One frame of the run: input due by the coming frame, the frame, then due screenshots.
    // Returns false when the run is over (quit line, end of the script, or the app exited).
    bool step();
    std::size_t screenshotsTaken() const { return screenshots_; }
    bool quitRequested() const { return quit_; }

  private:
    std::vector<ScriptLine> lines_;
    std::size_t next_ = 0;
    engine::Application& app_;
    engine::HeadlessPlatform& platform_;
    engine::OffscreenRenderer& renderer_;
    std::optional<std::filesystem::path> screenshotDir_;
    std::vector<const ScriptLine*> pendingShots_;
    std::size_t screenshots_ = 0;
    bool quit_ = false;
};

}  // namespace nimbrel

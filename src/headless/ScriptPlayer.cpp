/*
 * Feeds the lines of a script into a headless application frame by frame and saves the screenshots
 * it asks for. The caller repeats step() until it returns false; each call pushes the input that
 * is due, runs one frame and then writes the pictures of that frame.
 */
#include "src/headless/ScriptPlayer.h"

#include <stdexcept>

namespace nimbrel {

ScriptPlayer::ScriptPlayer(std::vector<ScriptLine> lines, engine::Application& app,
                           engine::HeadlessPlatform& platform, engine::OffscreenRenderer& renderer,
                           std::optional<std::filesystem::path> screenshotDir)
    : lines_(std::move(lines)),
      app_(app),
      platform_(platform),
      renderer_(renderer),
      screenshotDir_(std::move(screenshotDir)) {
    // Checked before the run starts, so a long script does not fail halfway, and step() can
    // dereference the folder without a test.
    for (const ScriptLine& l : lines_)
        if (l.kind == ScriptLine::Kind::Screenshot && !screenshotDir_)
            throw ScriptError("line " + std::to_string(l.lineNumber) +
                              " takes a screenshot, but no --screenshot-dir was given");
    if (screenshotDir_) std::filesystem::create_directories(*screenshotDir_);
}

bool ScriptPlayer::step() {
    if (quit_ || app_.quitting()) return false;
    // The frame that takes the last line still reports that the run goes on; the end shows at the
    // next call.
    if (next_ >= lines_.size() && pendingShots_.empty()) return false;
    const double frameTime = app_.clock().nowMs() + engine::Application::kFrameMs;
    const engine::PixelSize surface = renderer_.outputSize();
    // Scripts use stage points, the platform output pixels: on a surface twice as wide as the
    // stage, x 100 becomes 200.
    const auto toPhysical = [&](engine::Point p) {
        return engine::Point{p.x * surface.width / engine::Stage::kWidth,
                             p.y * surface.height / engine::Stage::kHeight};
    };
    // Stops at the first line not yet due, so lines must be in time order. The small tolerance
    // absorbs rounding in the summed frame times.
    while (next_ < lines_.size() && lines_[next_].atMs <= frameTime + 1e-6) {
        const ScriptLine& l = lines_[next_++];
        using K = ScriptLine::Kind;
        switch (l.kind) {
            case K::Touch:
                platform_.push(engine::PlatformEvent::touch(l.finger, l.phase, toPhysical(l.stage)));
                break;
            case K::Key:
                platform_.push(engine::PlatformEvent::keyDown(l.key, l.shift));
                break;
            case K::App:
                platform_.push(engine::PlatformEvent::of(l.activate
                                                             ? engine::PlatformEvent::Kind::Activate
                                                             : engine::PlatformEvent::Kind::Deactivate));
                break;
            case K::Type:
                platform_.push(engine::PlatformEvent::textInput(l.text));
                break;
            case K::Screenshot:
                // The pointer stays valid because lines_ is not changed after construction.
                pendingShots_.push_back(&l);
                break;
            case K::Quit:
                // The loop goes on, so other due lines, this frame and its screenshots are still
                // completed before step() returns false.
                quit_ = true;
                break;
        }
    }
    // Software drawing is the slowest part of a run: only frames that are photographed are drawn.
    app_.setDrawing(!pendingShots_.empty());
    const bool running = app_.stepFrame();
    for (const ScriptLine* shot : pendingShots_) {
        renderer_.savePng((*screenshotDir_ / (shot->text + ".png")).string());
        ++screenshots_;
    }
    pendingShots_.clear();
    return running && !quit_;
}

}  // namespace nimbrel

#pragma once
// Everything one run of the game holds, made in order and taken down in reverse: the
// application, the game's context, the built-in server, the overlay, the sound, the game and
// what the command line adds (autopilot, events stream, journal, frame times). Natively a run
// ends before launch() returns; in the browser the page's animation frames turn the loop after
// launch() returned, and the loop keeps the run alive until it ends.
//
// Each run has its own context, made current around everything the run does, so that two runs
// can live in one process: step each in turn with stepFrame().

#include <filesystem>
#include <memory>
#include <optional>

#include "engine/app/Application.h"
#include "engine/platform/Folders.h"
#include "src/GameContext.h"
#include "src/app/LaunchOptions.h"
#include "src/app/StateProbe.h"

namespace engine {
class AudioBackend;
class HeadlessPlatform;
class NativeOverlay;
class OffscreenRenderer;
class PageProbe;
}  // namespace engine

namespace nimbrel {

class Autopilot;
class AutopilotPlatform;
class BuiltInServer;
class EventsStream;
class FrameTimes;
class InputJournal;
class NimbrelMobile;
class Sounds;

class GameRun final {
  public:
    // Throws std::runtime_error when the run cannot start (missing files, bad settings, no server).
    explicit GameRun(const LaunchOptions& options);
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    engine::Application& app() { return *app_; }
    GameContext& context() { return *context_; }
    NimbrelMobile& mobile() { return *mobile_; }

    // One turn of a stepped run's loop with this run's context current; false once it has ended.
    bool stepFrame();
    // Keeps this run's context current until the run ends (for a loop turned from outside, as
    // the windowed one and the browser's are).
    void holdContext();

    // Stepped time to the end of the script, of the frames asked for, or of the autopilot's
    // games; the exit status.
    int playHeadless();
    // A windowed run being recorded: stepped frames, each no sooner than one frame interval of
    // real time after the last (a slow frame makes the game run slower, never skip).
    int playRecorded();

  private:
    void makeApplication();

    LaunchOptions options_;
    engine::Folders folders_;
    std::filesystem::path dataDir_;
    std::unique_ptr<BuiltInServer> embedded_;
    std::unique_ptr<engine::Application> app_;
    engine::HeadlessPlatform* headless_ = nullptr;
    engine::OffscreenRenderer* offscreen_ = nullptr;
    AutopilotPlatform* autopilotPlatform_ = nullptr;
    InputJournal* journal_ = nullptr;
    std::unique_ptr<EventsStream> events_;
    RecordCounts records_;
    std::unique_ptr<engine::NativeOverlay> overlay_;
    std::unique_ptr<engine::AudioBackend> audio_;
    // After the application, the events stream, the overlay and the audio backend, which it
    // uses; before the game, which uses it.
    std::unique_ptr<GameContext> context_;
    std::optional<GameContext::Scope> held_;
    std::unique_ptr<Sounds> sounds_;
    std::unique_ptr<NimbrelMobile> mobile_;
    std::unique_ptr<Autopilot> autopilot_;
    std::unique_ptr<engine::PageProbe> probe_;
    std::unique_ptr<FrameTimes> frameTimes_;
};

}  // namespace nimbrel

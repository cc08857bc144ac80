#include "src/app/GameRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <thread>

#include "engine/app/SdlPlatform.h"
#include "engine/audio/OpenAudio.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/SdlRenderer.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/platform/PageOrigin.h"
#include "engine/platform/PageProbe.h"
#include "engine/store/DurableQueue.h"
#include "src/Assets.h"
#include "src/DeploymentSettings.h"
#include "src/Logger.h"
#include "src/Lumora/LumoraSessionImpl.h"
#include "src/NimbrelMobile.h"
#include "src/Sounds.h"
#include "src/app/BuiltInServer.h"
#include "src/app/EventsStream.h"
#include "src/app/FrameTimes.h"
#include "src/app/InputJournal.h"
#include "src/headless/Autopilot.h"
#include "src/headless/AutopilotPlatform.h"
#include "src/headless/ScriptPlayer.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {

// Set by SIGINT and SIGTERM; the main loop then ends the run the ordinary way, so stores are
// flushed and the built-in server stops cleanly.
volatile std::sig_atomic_t stopRequested = 0;
extern "C" void requestStop(int) {
    stopRequested = 1;
}

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? std::optional<std::string>(v) : std::nullopt;
}

DeploymentSettings deploymentFrom(const LaunchOptions& o, const engine::Folders& folders) {
    DeploymentSettings d;
    const auto defaultFile = folders.settings / "settings.json";
    if (o.settingsFile)
        d.applyFile(*o.settingsFile);
    else if (std::filesystem::exists(defaultFile))
        d.applyFile(defaultFile);
    d.applyEnvironment(env);
    d.applyCommandLine(o.gameId, o.serverUrl);
    // A value that cannot be used stops the start here, with one line naming it and its source.
    d.validate();
    return d;
}

// Stepped runs (headless, and windowed ones being recorded) start their wall clock here, so that
// a recorded run and its headless playback stamp their records alike.
constexpr double kSteppedEpochSeconds = 1'767'225'600.0;

// A headless autopilot run without a script or a frame count draws nothing and takes no picture.
bool drawsNothing(const LaunchOptions& o) {
    return o.headless && o.autopilot && !o.script && o.frames == 0;
}

}  // namespace

GameRun::GameRun(const LaunchOptions& o) : options_(o), folders_(engine::platformFolders()) {
    const DeploymentSettings deployment = deploymentFrom(o, folders_);
    const auto assets = o.contentDir.value_or(folders_.content);
    if (!std::filesystem::is_directory(assets))
        throw std::runtime_error("the game's files are missing: no folder " + assets.string());
    Assets::setDirectory(assets);
    engine::FontRegistry::instance().registerDirectory(assets / "fonts");

    dataDir_ = o.dataDir.value_or(folders_.data);
    std::filesystem::create_directories(dataDir_);
    ::chmod(dataDir_.c_str(), 0700);

    // Without a configured server the game plays against the page's origin in a browser,
    // else against its own server on loopback.
    DeploymentSettings resolved = deployment;
    if (resolved.serverUrl.empty()) {
        if (const auto origin = engine::pageOrigin()) {
            resolved.serverUrl = *origin + "/lumora/TRUNK/";
        } else if ((embedded_ = BuiltInServer::start(dataDir_, resolved))) {
            resolved.serverUrl = embedded_->baseUrl();
        } else {
            throw std::runtime_error("no research server: none is configured and none can run here");
        }
    }
    makeApplication();
    // The autopilot decides when such a run ends; nothing is drawn.
    if (drawsNothing(o)) app_->setDrawing(false);
    context_ = std::make_unique<GameContext>(*app_);
    const GameContext::Scope current(*context_);

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    app_->addPoller([app = app_.get()] {
        if (stopRequested) app->exit();
    });

    // Every gameplay record handed to the research server, and the server's answer: counted
    // for the state probe, and written out when asked for.
    if (o.eventsOut) events_ = std::make_unique<EventsStream>(*o.eventsOut);
    Logger::setRecordSink(context_->eventLog(), [this](const RecordNote& note) {
        using A = RecordNote::Answer;
        ++(note.answer == A::Queued    ? records_.queued
           : note.answer == A::Refused ? records_.refused
                                       : records_.accepted);
        if (events_) events_->note(note);
    });
    Logger::setClock(context_->eventLog(), &app_->clock());

    overlay_ = std::make_unique<engine::NativeOverlay>(*app_);
    audio_ = engine::openAudioBackend(*app_);
    context_->soundManager().attach(*app_, *audio_);
    sounds_ = std::make_unique<Sounds>(*audio_, assets / "sounds");
    // Gameplay records wait in the data folder until the server has them, across runs.
    context_->attachSession(30000, engine::DurableQueue::open(dataDir_ / "outbox.sqlite"));
    if (events_)
        context_->session().SetEarlierRecordHook(
            [events = events_.get()](const nlohmann::json& p) { events->earlierRecordTaken(p); });

    mobile_ = std::make_unique<NimbrelMobile>(
        NimbrelMobile::Services{*context_, *overlay_, audio_.get(), *sounds_, dataDir_, resolved});
    if (o.surveyTag) mobile_->ShowSurveyAfterLogin(*o.surveyTag);
    if (o.autopilot) {
        AutopilotOptions ao = AutopilotOptions::fromEnvironment();
        ao.games = o.autopilotGames;
        ao.minutes = o.autopilotMinutes;
        if (o.autopilotSkill) {
            ao.skill = skillNamed(*o.autopilotSkill);
            ao.playTutorial = o.autopilotTutorial;
            ao.quitAtLimit = o.playtestGames > 0;  // a playtest's figures are per game
            if (!ao.skill)
                throw std::runtime_error("unknown --autopilot-skill \"" + *o.autopilotSkill +
                                         "\": novice, average or expert");
        }
        // Its own stream, apart from the game's: the player's draws leave the world's as they are.
        ao.seed = o.seed * 0x9E3779B97F4A7C15ull + 1;
        Autopilot::Sink sink = [headless = headless_,
                                pilot = autopilotPlatform_](const engine::PlatformEvent& e) {
            if (headless) headless->push(e);
            if (pilot) pilot->push(e);
        };
        autopilot_ = std::make_unique<Autopilot>(*app_, *mobile_, std::move(sink), std::move(ao), std::cout);
    }
    probe_ = std::make_unique<engine::PageProbe>([this] { return stateProbe(*app_, *mobile_, records_); });
    if (o.frameTimes) {
        frameTimes_ = std::make_unique<FrameTimes>(
            *o.frameTimes, [mobile = mobile_.get()] { return !mobile->preloader().loaded(); });
        app_->setFrameEnded([times = frameTimes_.get()] { times->frameEnded(); });
    }
}

GameRun::~GameRun() {
    {
        const GameContext::Scope current(*context_);
        if (frameTimes_) app_->setFrameEnded({});
        frameTimes_.reset();
        probe_.reset();
        autopilot_.reset();
        mobile_.reset();
        context_->resetSoundManager();
        context_->session().Http().closeIdleConnections();
        sounds_.reset();
        audio_.reset();
        overlay_.reset();
        if (events_) events_->finish();
    }
    held_.reset();
    context_.reset();
    app_.reset();
    embedded_.reset();
}

bool GameRun::stepFrame() {
    const GameContext::Scope current(*context_);
    return app_->stepFrame();
}

void GameRun::holdContext() {
    if (!held_) held_.emplace(*context_);
}

int GameRun::playHeadless() {
    const GameContext::Scope current(*context_);
    const LaunchOptions& o = options_;
    if (drawsNothing(o)) {
        while (app_->stepFrame()) {
        }
        std::cout << "nimbrel: headless run ended at " << std::fixed << std::setprecision(3)
                  << app_->clock().nowMs() / 1000.0 << " s of game time (" << app_->frameCount()
                  << " frames), exit status " << app_->exitStatus() << '\n';
        return app_->exitStatus();
    }
    std::vector<ScriptLine> lines;
    if (o.script) {
        lines = loadScript(*o.script);
    } else {
        ScriptLine quit;
        quit.atMs = o.frames * engine::Application::kFrameMs;
        lines.push_back(quit);
    }
    ScriptPlayer player(std::move(lines), *app_, *headless_, *offscreen_, o.screenshotDir);
    while (player.step()) {
    }
    std::cout << "nimbrel: headless run ended at " << std::fixed << std::setprecision(3)
              << app_->clock().nowMs() / 1000.0 << " s of game time (" << app_->frameCount() << " frames, "
              << player.screenshotsTaken() << " screenshots), exit status " << app_->exitStatus() << '\n';
    return app_->exitStatus();
}

int GameRun::playRecorded() {
    const GameContext::Scope current(*context_);
    using namespace std::chrono;
    const auto interval =
        duration_cast<steady_clock::duration>(duration<double, std::milli>(engine::Application::kFrameMs));
    auto next = steady_clock::now();
    while (app_->stepFrame()) {
        next += interval;
        const auto now = steady_clock::now();
        if (next < now)
            next = now;
        else
            std::this_thread::sleep_until(next);
    }
    const bool written = journal_->finish();
    std::cout << "nimbrel: recorded " << std::fixed << std::setprecision(3) << app_->clock().nowMs() / 1000.0
              << " s of game time to " << options_.record->string()
              << "; play it back with --headless --script " << options_.record->string() << " --seed "
              << options_.seed << '\n';
    return written ? app_->exitStatus() : std::max(app_->exitStatus(), 1);
}

void GameRun::makeApplication() {
    const LaunchOptions& o = options_;
    if (o.headless) {
        std::unique_ptr<engine::Renderer> renderer;
        if (drawsNothing(o)) {
            // No picture is ever made: the atlases' pixels go once their loading stage is done.
            renderer = std::make_unique<engine::NullRenderer>(engine::PixelSize{1024, 768}, true);
        } else {
            auto offscreen = std::make_unique<engine::OffscreenRenderer>(1024, 768);
            offscreen_ = offscreen.get();
            renderer = std::move(offscreen);
        }
        auto platform = std::make_unique<engine::HeadlessPlatform>(std::move(renderer));
        headless_ = platform.get();
        app_ = std::make_unique<engine::Application>(std::move(platform), o.seed, kSteppedEpochSeconds);
        app_->setBusyWaitLimit(o.netWaitLimitMs);
        return;
    }
    engine::WindowOptions window;
    window.fullscreen = o.fullscreen;
    window.onlyRenderer = true;
    std::unique_ptr<engine::Platform> platform = std::make_unique<engine::SdlPlatform>(window);
    if (o.autopilot) {
        auto withAutopilot = std::make_unique<AutopilotPlatform>(std::move(platform));
        autopilotPlatform_ = withAutopilot.get();
        platform = std::move(withAutopilot);
    }
    if (o.record) {
        // Outermost, so that the autopilot's touches are journaled too. The run is stepped
        // like a headless one, paced to real time by playRecorded(); its sound is silent,
        // as a headless run's is, so that nothing in it depends on the sound device.
        auto journal = std::make_unique<InputJournal>(std::move(platform), *o.record, o.seed);
        journal_ = journal.get();
        app_ = std::make_unique<engine::Application>(std::move(journal), o.seed, kSteppedEpochSeconds);
        app_->setBusyWaitLimit(o.netWaitLimitMs);
        journal_->setClock(&app_->clock());
        return;
    }
    app_ = std::make_unique<engine::Application>(std::move(platform), o.seed);
}

}  // namespace nimbrel

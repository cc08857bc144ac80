#include "src/app/Launcher.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>

#include "engine/app/Application.h"
#include "engine/app/SdlPlatform.h"
#include "engine/audio/OpenAudio.h"
#include "engine/gfx/FontRegistry.h"
#include "engine/gfx/SdlRenderer.h"
#include "engine/overlay/NativeOverlay.h"
#include "engine/store/DurableQueue.h"
#include "server/EmbeddedServer.h"
#include "src/Assets.h"
#include "src/DeploymentSettings.h"
#include "src/Logger.h"
#include "src/Lumora/LMSession.h"
#include "src/NimbrelMobile.h"
#include "src/Sounds.h"
#include "src/app/EventsStream.h"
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

std::filesystem::path homeBased(const char* xdgVariable, const char* fallbackBelowHome) {
    if (auto v = env(xdgVariable)) return *v;
    if (auto home = env("HOME")) return std::filesystem::path(*home) / fallbackBelowHome;
    return std::filesystem::temp_directory_path();
}

std::filesystem::path executableDir() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

DeploymentSettings deploymentFrom(const LaunchOptions& o) {
    DeploymentSettings d;
    const auto defaultFile = homeBased("XDG_CONFIG_HOME", ".config") / "nimbrel" / "settings.json";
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

// The embedded server's log goes to a file beside its database, not into the game's output.
server::LogSink fileLog(const std::filesystem::path& file) {
    auto out = std::make_shared<std::ofstream>(file, std::ios::app);
    auto mutex = std::make_shared<std::mutex>();
    return [out, mutex](std::string_view line) {
        std::lock_guard lock(*mutex);
        *out << line << '\n';
        out->flush();
    };
}

}  // namespace

int launch(const LaunchOptions& o) {
    const DeploymentSettings deployment = deploymentFrom(o);
    const auto assets = executableDir() / "assets";
    if (!std::filesystem::is_directory(assets))
        throw std::runtime_error("the game's files are missing: no folder " + assets.string());
    Assets::setDirectory(assets);
    engine::FontRegistry::instance().registerDirectory(assets / "fonts");

    const auto dataDir = o.dataDir.value_or(homeBased("XDG_DATA_HOME", ".local/share") / "nimbrel");
    std::filesystem::create_directories(dataDir);
    ::chmod(dataDir.c_str(), 0700);

    // Without a configured server the game plays against its own, on loopback.
    std::unique_ptr<server::EmbeddedServer> embedded;
    DeploymentSettings resolved = deployment;
    if (resolved.serverUrl.empty()) {
        server::EmbeddedServer::Options so;
        so.dbPath = (dataDir / "research.sqlite").string();
        so.gameId = resolved.gameId;
        so.gameKey = resolved.gameKey;
        so.settings.log = fileLog(dataDir / "research.log");
        auto started = server::EmbeddedServer::start(so);
        if (!started) throw std::runtime_error("cannot start the research server: " + started.error());
        embedded = std::move(started.value());
        resolved.serverUrl = embedded->baseUrl();
    }

    std::unique_ptr<engine::Application> app;
    engine::HeadlessPlatform* headless = nullptr;
    engine::OffscreenRenderer* offscreen = nullptr;
    AutopilotPlatform* autopilotPlatform = nullptr;
    if (o.headless) {
        auto renderer = std::make_unique<engine::OffscreenRenderer>(1024, 768);
        offscreen = renderer.get();
        auto platform = std::make_unique<engine::HeadlessPlatform>(std::move(renderer));
        headless = platform.get();
        app = std::make_unique<engine::Application>(std::move(platform), o.seed, 1'767'225'600.0);
        app->setBusyWaitLimit(o.netWaitLimitMs);
    } else {
        engine::WindowOptions window;
        window.fullscreen = o.fullscreen;
        std::unique_ptr<engine::Platform> platform = std::make_unique<engine::SdlPlatform>(window);
        if (o.autopilot) {
            auto withAutopilot = std::make_unique<AutopilotPlatform>(std::move(platform));
            autopilotPlatform = withAutopilot.get();
            platform = std::move(withAutopilot);
        }
        app = std::make_unique<engine::Application>(std::move(platform));
    }

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    app->addPoller([&app] {
        if (stopRequested) app->exit();
    });

    // Every gameplay record handed to the research server, and the server's answer.
    std::unique_ptr<EventsStream> events;
    if (o.eventsOut) {
        events = std::make_unique<EventsStream>(*o.eventsOut);
        Logger::setRecordSink([&events](const RecordNote& note) { events->note(note); });
    }
    Logger::setClock(&app->clock());

    int status = 0;
    {
        engine::NativeOverlay overlay(*app);
        const auto audio = engine::openAudioBackend(*app);
        SoundManager::getInstance().attach(*app, *audio);
        Sounds sounds(*audio, assets / "sounds");
        // Gameplay records wait in the data folder until the server has them, across runs.
        LMSession::Attach(*app, 30000, engine::DurableQueue::open(dataDir / "outbox.sqlite"));
        if (events)
            LMSession::SetEarlierRecordHook(
                [&events](const nlohmann::json& p) { events->earlierRecordTaken(p); });

        NimbrelMobile mobile({*app, overlay, audio.get(), sounds, dataDir, resolved});
        if (o.surveyTag) mobile.ShowSurveyAfterLogin(*o.surveyTag);
        std::unique_ptr<Autopilot> autopilot;
        if (o.autopilot) {
            AutopilotOptions ao = AutopilotOptions::fromEnvironment();
            ao.games = o.autopilotGames;
            ao.minutes = o.autopilotMinutes;
            Autopilot::Sink sink = [headless, autopilotPlatform](const engine::PlatformEvent& e) {
                if (headless) headless->push(e);
                if (autopilotPlatform) autopilotPlatform->push(e);
            };
            autopilot = std::make_unique<Autopilot>(*app, mobile, std::move(sink), std::move(ao), std::cout);
        }
        if (o.headless && autopilot && !o.script && o.frames == 0) {
            // The autopilot decides when the run ends; nothing is drawn.
            app->setDrawing(false);
            while (app->stepFrame()) {
            }
            std::cout << "nimbrel: headless run ended at " << std::fixed << std::setprecision(3)
                      << app->clock().nowMs() / 1000.0 << " s of game time (" << app->frameCount()
                      << " frames), exit status " << app->exitStatus() << '\n';
        } else if (o.headless) {
            std::vector<ScriptLine> lines;
            if (o.script) {
                lines = loadScript(*o.script);
            } else {
                ScriptLine quit;
                quit.atMs = o.frames * engine::Application::kFrameMs;
                lines.push_back(quit);
            }
            ScriptPlayer player(std::move(lines), *app, *headless, *offscreen, o.screenshotDir);
            while (player.step()) {
            }
            std::cout << "nimbrel: headless run ended at " << std::fixed << std::setprecision(3)
                      << app->clock().nowMs() / 1000.0 << " s of game time (" << app->frameCount()
                      << " frames, " << player.screenshotsTaken() << " screenshots), exit status "
                      << app->exitStatus() << '\n';
        } else {
            app->run();
        }
        status = app->exitStatus();
        SoundManager::destroyInstance();
        LMSession::CloseIdleConnections();
    }
    if (events) events->finish();
    LMSession::SetEarlierRecordHook({});
    Logger::setRecordSink(nullptr);
    Logger::setClock(nullptr);
    embedded.reset();
    return status;
}

}  // namespace nimbrel

/*
 * Builds, replaces and tears down the services one game shares, and tracks which context is
 * current on a thread. The session and the sound manager appear on first use, while the dialogs
 * exist only once attached. The dialogs are built on whatever session() returns at that moment, so
 * attachSession has to come before attachDialogs for them to use the session carried by the
 * application's loop.
 */
#include "src/GameContext.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

#include "engine/platform/OpenUrl.h"
#include "src/Lumora/Dialogs/LumoraDialogsImpl.h"
#include "src/Lumora/LumoraSessionImpl.h"
#include "src/sounds/SoundManager.h"

namespace nimbrel {

namespace {

// One game turns on one thread; a thread's current context is its own.
thread_local GameContext* currentContext = nullptr;

// A session on the system clocks; diagnostic lines go to standard error.
std::unique_ptr<LumoraSessionImpl> makeSession(std::shared_ptr<engine::DurableQueue> outbox = {}) {
    return std::make_unique<LumoraSessionImpl>(LumoraSessionImpl::Environment{
        std::make_shared<engine::HttpClient>(),
        [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        },
        [](const std::string& line) { std::cerr << line << '\n'; },
        std::move(outbox),
    });
}

}  // namespace

// Relies on data_ being declared before eventLog_, since makeState receives it during
// construction.
GameContext::GameContext(engine::Application& app) : app_(app), eventLog_(Logger::makeState(data_)) {}

GameContext::~GameContext() {
    dialogs_.reset();
    soundManager_.reset();
    session_.reset();
    // Another game's context stays current; only a pointer to this one is cleared, as it would
    // dangle.
    if (currentContext == this) currentContext = nullptr;
}

LumoraSessionImpl& GameContext::session() {
    if (!session_) session_ = makeSession();
    return *session_;
}

void GameContext::attachSession(long timeoutMs, std::shared_ptr<engine::DurableQueue> outbox) {
    session_ = makeSession(std::move(outbox));
    LumoraSessionImpl& session = *session_;
    engine::HttpClient::Options options = session.Http().options();
    options.timeoutMs = timeoutMs;
    // Connecting may not outlast the whole transfer: with timeoutMs 4000, a connect limit of 10000
    // drops to 4000, while one of 2000 stays.
    options.connectTimeoutMs = std::min(options.connectTimeoutMs, timeoutMs);
    session.Http().setOptions(options);
    session.Http().attach(app_);
    // Captures the application itself rather than this context, so the clock needs only the
    // application to stay alive.
    session.SetDeviceClock([&app = app_] { return app.wallClock().utcSeconds(); });
}

SoundManager& GameContext::soundManager() {
    if (!soundManager_) soundManager_ = std::make_unique<SoundManager>(SoundManager::Token{});
    return *soundManager_;
}

void GameContext::resetSoundManager() {
    soundManager_.reset();
}

void GameContext::attachDialogs(engine::NativeOverlay& overlay, std::filesystem::path dataDir,
                                std::unique_ptr<engine::CredentialVault> vault,
                                std::function<void(const std::string&)> openUrl) {
    // The old set goes before its successor is built, so two never coexist; if building throws,
    // none is attached.
    dialogs_.reset();
    if (!vault) vault = engine::CredentialVault::platform("nimbrel");
    if (!openUrl) openUrl = [](const std::string& url) { engine::openUrl(url); };
    dialogs_ = std::make_unique<LumoraDialogsImpl>(LumoraDialogsImpl::Services{
        overlay, session(), app_.random(), std::move(dataDir), std::move(vault), std::move(openUrl)});
}

void GameContext::detachDialogs() {
    dialogs_.reset();
}

LumoraDialogsImpl& GameContext::dialogs() {
    if (!dialogs_) throw std::logic_error("the dialogs are not attached to an overlay");
    return *dialogs_;
}

GameContext& GameContext::current() {
    if (!currentContext) throw std::logic_error("no game context is current on this thread");
    return *currentContext;
}

GameContext* GameContext::currentOrNull() {
    return currentContext;
}

// The initializer saves the previous context before the body overwrites it, so scopes nest and
// must end in reverse order.
GameContext::Scope::Scope(GameContext& context) : previous_(currentContext) {
    currentContext = &context;
}

GameContext::Scope::~Scope() {
    currentContext = previous_;
}

}  // namespace nimbrel

#pragma once
// What one game holds for the whole run: its state and tuning values (Data), the event log's
// state and settings, the research-server session, the sound manager, the dialogs, and the application's
// clocks and random source. It is made at start-up, after the application and before the game, and handed to
// the game and its screens; two contexts are two independent games in one process.
//
// The process-wide accessors the game's design names (SoundManager::getInstance(),
// LMSession::GetSessionObject(), LMDialogs::GetDialogs(), Logger's operations) forward to the
// context made current by a GameContext::Scope on this thread. A run keeps its context current
// while its loop turns; a process that runs two games makes each current around its turns.
//
// Destruction order: the dialogs (they use the session and an overlay), then the sound manager
// (it uses the audio backend, which must outlive it), then the session (it uses the
// application's loop, which must outlive the context).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "engine/store/CredentialVault.h"
#include "engine/store/DurableQueue.h"
#include "src/Data.h"
#include "src/Logger.h"

namespace engine {
class NativeOverlay;
}

namespace nimbrel {

class LumoraDialogsImpl;
class LumoraSessionImpl;
class SoundManager;

class GameContext final {
  public:
    explicit GameContext(engine::Application& app);
    ~GameContext();
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    engine::Application& app() { return app_; }
    const engine::Clock& clock() const { return app_.clock(); }
    const engine::WallClock& wallClock() const { return app_.wallClock(); }
    engine::Random& random() { return app_.random(); }

    // The game's state and tuning values.
    Data& data() { return data_; }
    const Data& data() const { return data_; }

    // The event log's state: its clock, where records go, who hears of them.
    Logger::State& eventLog() { return *eventLog_; }
    // Shared with callbacks that may outlive the context (a record's answer arriving late).
    const std::shared_ptr<Logger::State>& eventLogHandle() const { return eventLog_; }

    // The research-server session: made on first use on the system clocks, with no application
    // to carry its transfers, unless attachSession made one first.
    LumoraSessionImpl& session();
    // A fresh session whose transfers run on the application's loop, with device time from its
    // wall clock and transfers ending after `timeoutMs`; it replaces the one before (references
    // to that one must not be used again). Records wait in `outbox` (none: memory).
    void attachSession(long timeoutMs, std::shared_ptr<engine::DurableQueue> outbox = {});

    // The sound manager, made on first use; resetSoundManager ends it (before the audio backend
    // goes) and the next use makes a fresh one.
    SoundManager& soundManager();
    void resetSoundManager();

    // The dialog set on `overlay`, with the login memory store in `dataDir`, replacing any
    // before. Without a vault the platform's is used; without `openUrl` addresses open in the
    // platform's browser.
    void attachDialogs(engine::NativeOverlay& overlay, std::filesystem::path dataDir,
                       std::unique_ptr<engine::CredentialVault> vault = {},
                       std::function<void(const std::string&)> openUrl = {});
    // Drops the dialogs (before their overlay goes).
    void detachDialogs();
    bool dialogsAttached() const { return static_cast<bool>(dialogs_); }
    // Throws std::logic_error while no dialogs are attached.
    LumoraDialogsImpl& dialogs();

    // The current context of this thread; throws std::logic_error when none is current.
    static GameContext& current();
    static GameContext* currentOrNull();

    // Makes a context current for its lifetime, then restores the one before.
    class Scope final {
      public:
        explicit Scope(GameContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        GameContext* previous_;
    };

  private:
    engine::Application& app_;
    Data data_;
    std::shared_ptr<Logger::State> eventLog_;
    std::unique_ptr<LumoraSessionImpl> session_;
    std::unique_ptr<SoundManager> soundManager_;
    std::unique_ptr<LumoraDialogsImpl> dialogs_;
};

}  // namespace nimbrel

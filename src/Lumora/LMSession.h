#pragma once
// The research-server session of the current game (GameContext::current()).
//
//   nimbrel::LMSession::Attach(app, timeoutMs);   // once at start-up: a fresh session
//   auto& session = nimbrel::LMSession::GetSessionObject();
//   session.Initialize(gameID, gameKey, std::string(LM::Platform_Android), baseURL);

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/store/DurableQueue.h"
#include "src/Lumora/ILMSession.h"

namespace engine {
class Application;
}

namespace nimbrel {

class LumoraSessionImpl;

class LMSession final {
  public:
    LMSession() = delete;

    // The current game's session, made on first use (on the system clocks, with no application
    // to carry its transfers) if none was attached. Diagnostic lines go to standard error.
    static ILMSession& GetSessionObject();

    // Starts a fresh session for `app` (the current game context's application), replacing
    // any session before it (and with it every
    // login, queued request and setting of that one): its HTTP transfers run on the
    // application's main loop, device time comes from the application's wall clock, and any
    // transfer that takes longer than `timeoutMs` ends. The application must outlive every
    // later use of the session; references to a replaced session must not be used again.
    // Gameplay records wait in `outbox` until the server has them (none: memory).
    static void Attach(engine::Application& app, long timeoutMs,
                       std::shared_ptr<engine::DurableQueue> outbox = {});

    // Told of each gameplay record that an earlier run left in the outbox, once the server has
    // taken it, with the parameters it carried (the events stream lists them).
    static void SetEarlierRecordHook(std::function<void(const nlohmann::json& params)> hook);

    // Closes the session's idle keep-alive connections (before stopping an in-process server, so
    // it need not wait for them). False while a request is in flight.
    static bool CloseIdleConnections();

  private:
    static LumoraSessionImpl& Impl();
};

}  // namespace nimbrel

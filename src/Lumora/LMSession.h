#pragma once
// The process-wide research-server session.
//
//   nimbrel::LMSession::Attach(app, timeoutMs);   // once at start-up
//   auto& session = nimbrel::LMSession::GetSessionObject();
//   session.Initialize(gameID, gameKey, std::string(LM::Platform_Android), baseURL);

#include "src/Lumora/ILMSession.h"

namespace engine {
class Application;
}

namespace nimbrel {

class LumoraSessionImpl;

class LMSession final {
  public:
    LMSession() = delete;

    // Created on first use and kept for the whole run. Diagnostic lines go to standard error.
    static ILMSession& GetSessionObject();

    // Lets the application's main loop carry the session's HTTP transfers, reads device time from
    // the application's wall clock, and ends any transfer that takes longer than `timeoutMs`.
    // The application must outlive every later use of the session.
    static void Attach(engine::Application& app, long timeoutMs);

    // Closes the session's idle keep-alive connections (before stopping an in-process server, so
    // it need not wait for them). False while a request is in flight.
    static bool CloseIdleConnections();

  private:
    static LumoraSessionImpl& Impl();
};

}  // namespace nimbrel

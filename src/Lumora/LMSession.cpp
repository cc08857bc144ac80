#include "src/Lumora/LMSession.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "engine/app/Application.h"
#include "src/Lumora/LumoraSessionImpl.h"

namespace nimbrel {

LumoraSessionImpl& LMSession::Impl() {
    static LumoraSessionImpl session(LumoraSessionImpl::Environment{
        std::make_shared<engine::HttpClient>(),
        [] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        },
        [](const std::string& line) { std::cerr << line << '\n'; },
    });
    return session;
}

ILMSession& LMSession::GetSessionObject() {
    return Impl();
}

bool LMSession::CloseIdleConnections() {
    return Impl().Http().closeIdleConnections();
}

void LMSession::Attach(engine::Application& app, long timeoutMs) {
    LumoraSessionImpl& session = Impl();
    engine::HttpClient::Options options = session.Http().options();
    options.timeoutMs = timeoutMs;
    options.connectTimeoutMs = std::min(options.connectTimeoutMs, timeoutMs);
    session.Http().setOptions(options);
    session.Http().attach(app);
    session.SetDeviceClock([&app] { return app.wallClock().utcSeconds(); });
}

}  // namespace nimbrel

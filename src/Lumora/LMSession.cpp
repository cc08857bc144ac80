#include "src/Lumora/LMSession.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>

#include "engine/app/Application.h"
#include "src/Lumora/LumoraSessionImpl.h"

namespace nimbrel {

namespace {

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

std::unique_ptr<LumoraSessionImpl>& current() {
    static std::unique_ptr<LumoraSessionImpl> session;
    return session;
}

}  // namespace

LumoraSessionImpl& LMSession::Impl() {
    if (!current()) current() = makeSession();
    return *current();
}

ILMSession& LMSession::GetSessionObject() {
    return Impl();
}

void LMSession::SetEarlierRecordHook(std::function<void(const nlohmann::json&)> hook) {
    Impl().SetEarlierRecordHook(std::move(hook));
}

bool LMSession::CloseIdleConnections() {
    return Impl().Http().closeIdleConnections();
}

void LMSession::Attach(engine::Application& app, long timeoutMs,
                       std::shared_ptr<engine::DurableQueue> outbox) {
    current() = makeSession(std::move(outbox));
    LumoraSessionImpl& session = *current();
    engine::HttpClient::Options options = session.Http().options();
    options.timeoutMs = timeoutMs;
    options.connectTimeoutMs = std::min(options.connectTimeoutMs, timeoutMs);
    session.Http().setOptions(options);
    session.Http().attach(app);
    session.SetDeviceClock([&app] { return app.wallClock().utcSeconds(); });
}

}  // namespace nimbrel

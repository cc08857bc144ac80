/*
 * Forwards static calls to the session of the current game context, looked up anew each time, so
 * no reference to a replaced session is kept here.
 */
#include "src/Lumora/LMSession.h"

#include <stdexcept>

#include "engine/app/Application.h"
#include "src/GameContext.h"
#include "src/Lumora/LumoraSessionImpl.h"

namespace nimbrel {

LumoraSessionImpl& LMSession::Impl() {
    return GameContext::current().session();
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
    GameContext& context = GameContext::current();
    // Compared by address and before attachSession, so a mismatched application throws while the
    // context's present session is still untouched.
    if (&context.app() != &app)
        throw std::logic_error("a session attaches to the application of the current game context");
    context.attachSession(timeoutMs, std::move(outbox));
}

}  // namespace nimbrel

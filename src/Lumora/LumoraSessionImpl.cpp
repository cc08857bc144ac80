/*
 * Holds the session's set-up and the gate that decides whether an operation may go ahead.
 * Initialize stores the key and identity and sets m_bIsInitialized last; until then the gate
 * throws. Afterwards it judges each call by the login and game status held, and reports a refusal
 * as a diagnostic line and an error event instead of an exception.
 */
#include "src/Lumora/LumoraSessionImpl.h"

#include <stdexcept>

#include "src/Lumora/LMCrypto.h"
#include "src/Lumora/LMError.h"

namespace nimbrel {

// API_Path is built from Base_Path, which works because the header declares Base_Path first and
// members are initialised in declaration order.
LumoraSessionImpl::LumoraSessionImpl(Environment environment)
    : m_env(std::move(environment)),
      Base_Path(std::string(DefaultServerAddress) + std::string(ServicePath)),
      API_Path(Base_Path + "api/") {
    if (!m_env.http) throw std::invalid_argument("the session needs an HTTP client");
    if (!m_env.outbox) m_env.outbox = engine::DurableQueue::inMemory();
}

// Transfers still running are cancelled with their requests; no handler runs afterwards.
LumoraSessionImpl::~LumoraSessionImpl() = default;

std::string LumoraSessionImpl::Platform() const {
    return m_bIsInitialized ? m_strPlatform : std::string(NotInitializedText);
}

std::string LumoraSessionImpl::PrivateKey() const {
    return m_bIsInitialized ? m_strPrivateKey : std::string(NotInitializedText);
}

void LumoraSessionImpl::SetDialogCallbacks(LMSuccessCallback onSuccess, LMFailureCallback onFailure) {
    m_successHook = std::move(onSuccess);
    m_failureHook = std::move(onFailure);
}

bool LumoraSessionImpl::Initialize(std::int32_t gameID, const std::string& gameKey,
                                   const std::string& platform, std::optional<std::string> baseURL) {
    if (m_bIsInitialized) return true;
    // A key the cipher cannot use would make every request fail later; refuse it here instead.
    try {
        m_crypto.Init(gameKey);
    } catch (const std::invalid_argument& e) {
        Diagnostic(std::string("LM Error - Initialize: ") + e.what());
        return false;
    }
    m_nGameID = gameID;
    m_strPrivateKey = gameKey;
    m_strPlatform = platform;
    if (baseURL) {
        // The address must end in a slash: "x/" gives "x/api/", but "x" gives "xapi/".
        Base_Path = *baseURL;
        API_Path = Base_Path + "api/";
    }
    m_bIsInitialized = true;
    return true;
}

bool LumoraSessionImpl::AssertPreCondition(const LMFailureCallback& onFailure, int flags) {
    if (!m_bIsInitialized) throw LMError(LMError::MSG_NotInitialized);
    std::string_view refusal;
    const bool loggedIn = IsLoggedIn();
    // The first match wins. With both flags set (1 | 2 = 3), an anonymous login is refused for
    // being anonymous, while a registered one goes on to the logging tests.
    if (m_lmGameStatus && !m_lmGameStatus->IsLumoraEnabled()) {
        refusal = LMError::MSG_LumoraDisabled;
    } else if ((flags & LM_LOGGED_IN) && (!loggedIn || m_bLoggedInAnonymously)) {
        refusal = loggedIn ? LMError::MSG_AnonymNotAllowed : LMError::MSG_NotLoggedIn;
    } else if (flags & LM_LOGGING_ENABLED) {
        // A status not yet received counts as logging switched off.
        const bool logging = m_lmGameStatus && m_lmGameStatus->IsGameLoggingEnabled();
        const bool anonymousLogging = m_lmGameStatus && m_lmGameStatus->IsAnonymousLoggingEnabled();
        if (!loggedIn)
            refusal = LMError::MSG_NotLoggedIn;
        else if (!logging)
            refusal = LMError::MSG_GameLoggingDisabled;
        else if (m_bLoggedInAnonymously && !anonymousLogging)
            refusal = LMError::MSG_AnonymLoggingDisabled;
    }
    if (refusal.empty()) return true;
    Diagnostic(std::string(refusal));
    // The callback runs before this method returns false.
    if (onFailure) onFailure(MakeError(LMErrorEvent::Type::Refusal, "Refusal", std::string(refusal)));
    return false;
}

void LumoraSessionImpl::Diagnostic(const std::string& line) const {
    if (m_env.diagnostic) m_env.diagnostic(line);
}

LMErrorEvent LumoraSessionImpl::MakeError(LMErrorEvent::Type type, std::string kind, std::string text) const {
    LMErrorEvent e;
    e.type = type;
    e.kind = std::move(kind);
    e.text = std::move(text);
    // A refused call sent nothing, so its event carries the status left by an earlier request, or
    // 0.
    e.httpStatus = m_nLastHttpStatus;
    return e;
}

}  // namespace nimbrel

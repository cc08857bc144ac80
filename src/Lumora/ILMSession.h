#pragma once
// The session with the research server: its state, the request queue and the status, login and
// logout operations. The same object serves the other operations through GameData, HighScores,
// Logging and Survey. Obtained with LMSession::GetSessionObject().

#include <cstdint>
#include <optional>
#include <string>

#include "src/Lumora/ILMGameData.h"
#include "src/Lumora/ILMHighScores.h"
#include "src/Lumora/ILMLogging.h"
#include "src/Lumora/ILMSurvey.h"
#include "src/Lumora/LMCallbacks.h"

namespace nimbrel {

class ILMSession {
  public:
    virtual ~ILMSession() = default;

    virtual std::int32_t GameID() const = 0;
    // Before Initialize both read "LM · Error: Lumora session object not initialized!".
    virtual std::string Platform() const = 0;
    virtual std::string PrivateKey() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual bool IsAnonymous() const = 0;
    virtual std::string LumoraURL() const = 0;
    virtual std::string LumoraAPIURL() const = 0;
    virtual std::string LastUserName() const = 0;
    virtual void SetLastUserName(const std::string& name) = 0;
    virtual std::string LastPassword() const = 0;
    virtual void SetLastPassword(const std::string& password) = 0;
    // The identity sent with the next login.
    virtual void SetUniversalID(const std::string& id) = 0;
    virtual std::int32_t LastHTTPStatus() const = 0;

    virtual ILMGameData& GameData() = 0;
    virtual ILMHighScores& HighScores() = 0;
    virtual ILMLogging& Logging() = 0;
    virtual ILMSurvey& Survey() = 0;

    // Hooks called after every completed and every failed request.
    virtual void SetDialogCallbacks(LMSuccessCallback onSuccess, LMFailureCallback onFailure) = 0;

    // Only the first call has an effect. False (and the session stays uninitialised) when the
    // key is not 32 bytes long.
    virtual bool Initialize(std::int32_t gameID, const std::string& gameKey, const std::string& platform,
                            std::optional<std::string> baseURL = std::nullopt) = 0;
    // Requests wait in the queue (the one in flight is not counted).
    virtual bool HasQueuedRequests() const = 0;
    // Sends the head of the queue when nothing is in flight, first replacing its caller's
    // callbacks with those given. True when a request was started.
    virtual bool RetryQueuedRequest(LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) = 0;

    virtual void GameStatus(LMStatusCallback onSuccess = {}, LMFailureCallback onFailure = {}) = 0;
    // With `isUserCode` the second argument is a user code instead of a password.
    virtual void LogIn(const std::string& userName, const std::string& passwordOrCode,
                       bool isUserCode = false, LMLoginCallback onSuccess = {},
                       LMFailureCallback onFailure = {}) = 0;
    virtual void LogInAnonymous(std::uint32_t anonymousUserID, LMLoginCallback onSuccess = {},
                                LMFailureCallback onFailure = {}) = 0;
    // Tells the server (when logged in) and counts as logged out at once.
    virtual void LogOut(LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) = 0;
};

}  // namespace nimbrel

// The server operations: preconditions, parameters and the conversion of their results.
#include <cmath>

#include "src/Lumora/LMError.h"
#include "src/Lumora/LMJsonText.h"
#include "src/Lumora/LumoraSessionImpl.h"

namespace nimbrel {

namespace {

// The caller's success callback for operations whose result carries nothing.
LMClientSuccess plain(LMSuccessCallback cb) {
    // An empty callback gives an empty wrapper, not a lambda around nothing: the transport tests
    // OnSuccessClient before calling it, and a wrapper would pass that test and then call an empty
    // callback.
    if (!cb) return {};
    return [cb = std::move(cb)](const LMCallResult&) { cb(); };
}

// Adapts a caller's callback for one result type to the general LMCallResult. T must be exactly
// the alternative that the operation's own success handler puts in.
template <class T, class Callback>
LMClientSuccess typed(Callback cb) {
    if (!cb) return {};
    return [cb = std::move(cb)](const LMCallResult& r) {
        // A result holding another alternative gives a null pointer here, so the callback is
        // skipped without an error.
        if (const T* v = std::get_if<T>(&r)) cb(*v);
    };
}

// Unpacks the pair that SendLogin's success handler builds, so the caller gets status and login as
// two arguments. The pair type has to match the one built there, or the callback is not called.
LMClientSuccess loginResult(LMLoginCallback cb) {
    if (!cb) return {};
    return [cb = std::move(cb)](const LMCallResult& r) {
        if (const auto* v = std::get_if<std::pair<LMGameStatus, LMLogin>>(&r)) cb(v->first, v->second);
    };
}

// The caller of a gameplay record hears of it being taken even when a retry has given the
// request other callbacks (the connection message's Try Again does): those are called after it.
LumoraSessionImpl::OwnSuccess recordTaken(LMSuccessCallback onSuccess) {
    if (!onSuccess) return {};
    // This runs in the request's own success slot, which RetryQueuedRequest leaves alone, as it
    // replaces only the client callbacks. When an own handler exists the transport does not call
    // OnSuccessClient itself, so a callback put there by a retry has to be called from here.
    return [cb = std::move(onSuccess)](APICallRequest& request, const LMCompletion&, const LMXmlElement&) {
        cb();
        if (request.OnSuccessClient) request.OnSuccessClient(LMCallResult{});
    };
}

// Own success handler of calls whose result element goes to the caller unchanged.
LumoraSessionImpl::OwnSuccess passElement() {
    // When the answer carries no data, the element handed on is a default-constructed
    // LMXmlElement.
    return [](APICallRequest& request, const LMCompletion&, const LMXmlElement& result) {
        if (request.OnSuccessClient) request.OnSuccessClient(LMCallResult{result});
    };
}

}  // namespace

// Needs no login: the precondition flags are 0, and the transport adds the ApiKey only when a
// login is held.
void LumoraSessionImpl::GameStatus(LMStatusCallback onSuccess, LMFailureCallback onFailure) {
    // A refused status call is only written as a diagnostic line.
    if (!AssertPreCondition({}, 0)) return;
    SendAPIRequest(
        API_GameStatus, Method::Get, nlohmann::json::object(),
        [this](APICallRequest& request, const LMCompletion&, const LMXmlElement& result) {
            // Stored whether or not a caller is listening, and before the callback runs, so that
            // code called from it already finds the new status in the session.
            m_lmGameStatus = LMGameStatus(result.element());
            if (request.OnSuccessClient) request.OnSuccessClient(LMCallResult{*m_lmGameStatus});
        },
        {}, typed<LMGameStatus>(std::move(onSuccess)), std::move(onFailure));
}

// Shared end of LogIn and LogInAnonymous, which must have set the remembered name and the
// anonymous flag by now. On success it replaces the session's status, login, universal id and
// clock offset, then puts the waiting gameplay records back in the queue.
void LumoraSessionImpl::SendLogin(nlohmann::json params, LMLoginCallback onSuccess,
                                  LMFailureCallback onFailure) {
    // The parameters are Username or AnonymousUserID, then UniversalID when one is held.
    if (m_strUniversalID) params["UniversalID"] = *m_strUniversalID;
    // Must come before the login is queued, since it clears the queue and would take the login
    // with it. Waiting gameplay records are set aside, other waiting requests are dropped without
    // a callback, and a request already under way is marked to be discarded if it fails.
    EmptyQueueForLogin();
    // The final true marks a login call: even while an earlier login is held, the request goes out
    // without its ApiKey and with the Platform parameter.
    SendAPIRequest(
        API_LogIn, Method::Post, std::move(params),
        [this](APICallRequest& request, const LMCompletion&, const LMXmlElement& result) {
            // Both records are read from the same element before any member changes, so an
            // exception from either constructor would leave the session's state as it was.
            const LMGameStatus status(result.element());
            const LMLogin login(result.element());
            m_lmGameStatus = status;
            // Has to be set before RequeueDurableRequests, which takes the new ApiKey from it and
            // picks the records whose owner matches its universal id.
            m_lmLogin = login;
            m_strUniversalID = login.UniversalID();
            const double deviceMs = m_env.utcSeconds() * 1000.0;
            // The device clock is rounded to whole seconds before the subtraction. With a server
            // time of 1000 and a device time of 990.4, it rounds to 990 and the offset becomes 10;
            // LogParams adds that offset to later timestamps.
            const double deviceSeconds = std::round(deviceMs / 1000.0);
            m_nTimeDelta = static_cast<std::int32_t>(static_cast<double>(login.ServerTime()) - deviceSeconds);
            // Before the caller hears of it, so that what it submits goes after them.
            RequeueDurableRequests();
            // The login is still the active request while this runs, so anything the caller
            // submits from the callback waits in the queue behind the records just put back.
            if (request.OnSuccessClient) request.OnSuccessClient(LMCallResult{std::pair{status, login}});
        },
        [this](APICallRequest& request, const LMErrorEvent& error) {
            // A password whose login failed is not kept for the silent re-login. The transport
            // calls either this handler or the client's, so the client's is passed on from here.
            m_strLastPassword.clear();
            if (request.OnFailureClient) request.OnFailureClient(error);
        },
        loginResult(std::move(onSuccess)), std::move(onFailure), true);
}

void LumoraSessionImpl::LogIn(const std::string& userName, const std::string& passwordOrCode, bool isUserCode,
                              LMLoginCallback onSuccess, LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, 0)) return;
    nlohmann::json params = {{"Username", userName}};
    if (isUserCode) {
        params["UserCode"] = passwordOrCode;
    } else {
        params["Password"] = passwordOrCode;
        m_strLastPassword = passwordOrCode;
    }
    // OwnerScope reads this name, when the login has no universal id, and the anonymous flag to
    // label gameplay records and find them again, so both are set before SendLogin.
    m_strLastUserName = userName;
    m_bLoggedInAnonymously = false;
    SendLogin(std::move(params), std::move(onSuccess), std::move(onFailure));
}

void LumoraSessionImpl::LogInAnonymous(std::uint32_t anonymousUserID, LMLoginCallback onSuccess,
                                       LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, 0)) return;
    nlohmann::json params = {{"AnonymousUserID", anonymousUserID}};
    m_bLoggedInAnonymously = true;
    SendLogin(std::move(params), std::move(onSuccess), std::move(onFailure));
}

void LumoraSessionImpl::LogOut(LMSuccessCallback onSuccess, LMFailureCallback onFailure) {
    // A logged-out player is not logged in again by itself: the silent re-login on return to
    // the foreground reads these.
    m_strLastUserName.clear();
    m_strLastPassword.clear();
    // Built while the login record is still held, so it carries the ApiKey.
    if (m_bIsInitialized && IsLoggedIn())
        SendAPIRequest(API_LogIn, Method::Delete, nlohmann::json::object(), {}, {},
                       plain(std::move(onSuccess)), std::move(onFailure));
    // Done at once, without waiting for the server's answer. Requests built from here on carry no
    // ApiKey, and gameplay records among them are not made durable.
    m_lmLogin.reset();
}

// Reports by throwing to the caller, not through the failure callback. Fetch, Store and Delete
// call it before sending, so a reserved name leaves nothing queued.
void LumoraSessionImpl::AssertNoReservedWords(const LMVariables& variables) {
    for (const char* reserved : {"index", "format"})
        if (variables.Get(reserved)) throw LMError(LMError::MSG_GDInvalidArgs);
}

void LumoraSessionImpl::Fetch(const LMVariables& variables, LMVariablesCallback onSuccess,
                              LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, LM_LOGGED_IN)) return;
    AssertNoReservedWords(variables);
    SendAPIRequest(
        API_GameData, Method::Get, variables.ToJson(),
        [](APICallRequest& request, const LMCompletion&, const LMXmlElement& result) {
            // The answer is converted only when someone is listening; typed then takes the
            // LMVariables out again.
            if (request.OnSuccessClient) request.OnSuccessClient(LMCallResult{LMVariables(result.element())});
        },
        {}, typed<LMVariables>(std::move(onSuccess)), std::move(onFailure));
}

void LumoraSessionImpl::Store(const LMVariables& variables, LMSuccessCallback onSuccess,
                              LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, LM_LOGGED_IN)) return;
    AssertNoReservedWords(variables);
    // With no own success handler, the transport calls the client callback with an empty
    // LMCallResult, which plain ignores.
    SendAPIRequest(API_GameData, Method::Post, variables.ToJson(), {}, {}, plain(std::move(onSuccess)),
                   std::move(onFailure));
}

void LumoraSessionImpl::Delete(const LMVariables& variables, LMSuccessCallback onSuccess,
                               LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, LM_LOGGED_IN)) return;
    AssertNoReservedWords(variables);
    SendAPIRequest(API_GameData, Method::Delete, variables.ToJson(), {}, {}, plain(std::move(onSuccess)),
                   std::move(onFailure));
}

// Scores are not durable: one still waiting in the queue when a login starts is dropped, and
// neither callback is called for it.
void LumoraSessionImpl::SubmitScore(double score, std::optional<std::string> tag, LMSuccessCallback onSuccess,
                                    LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, LM_LOGGED_IN)) return;
    nlohmann::json params = {{"Score", score}};
    // No tag leaves the parameter out altogether, while an empty tag is sent as an empty string.
    if (tag) params["Tag"] = *tag;
    SendAPIRequest(API_HighScores, Method::Post, std::move(params), {}, {}, plain(std::move(onSuccess)),
                   std::move(onFailure));
}

void LumoraSessionImpl::GetScoreList(std::uint32_t limit, std::uint32_t contextLimit,
                                     std::optional<std::string> tag, LMElementCallback onSuccess,
                                     LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, LM_LOGGED_IN)) return;
    nlohmann::json params = {{"Limit", limit}, {"ContextLimit", contextLimit}};
    if (tag) params["Tag"] = *tag;
    SendAPIRequest(API_HighScores, Method::Get, std::move(params), passElement(), {},
                   typed<LMXmlElement>(std::move(onSuccess)), std::move(onFailure));
}

void LumoraSessionImpl::LogData(double timestamp, double levelTime, std::int32_t level, std::int32_t eventID,
                                std::optional<std::string> actor, std::optional<double> positionX,
                                std::optional<double> positionY, std::optional<double> positionZ,
                                std::optional<nlohmann::json> data, std::optional<nlohmann::json> subEvents,
                                LMSuccessCallback onSuccess, LMFailureCallback onFailure) {
    // Asks for logging to be enabled, where the score and survey calls ask for a login.
    if (!AssertPreCondition(onFailure, LM_LOGGING_ENABLED)) return;
    nlohmann::json params = LogParams(timestamp, levelTime, level, eventID, positionX, positionY);
    if (actor) params["Actor"] = *actor;
    if (positionZ) params["PositionZ"] = *positionZ;
    if (data) params["Data"] = std::move(*data);
    if (subEvents) params["SubEvents"] = std::move(*subEvents);
    // The caller's callback goes into the own success slot through recordTaken, and the client
    // slot stays empty, so that a retry which fills it cannot displace the caller.
    SendAPIRequest(API_Logging, Method::Post, std::move(params), recordTaken(std::move(onSuccess)), {}, {},
                   std::move(onFailure));
}

// Sends the same kind of record as LogData, but the data object writes its own JSON straight into
// the request text instead of being built as a JSON value first.
void LumoraSessionImpl::LogRecord(double timestamp, double levelTime, std::int32_t level,
                                  std::int32_t eventID, std::optional<double> positionX,
                                  std::optional<double> positionY, std::shared_ptr<const LMRecordData> data,
                                  LMSuccessCallback onSuccess, LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, LM_LOGGING_ENABLED)) return;
    nlohmann::json params = LogParams(timestamp, levelTime, level, eventID, positionX, positionY);
    // SendAPIRequest would add these parameters, but this method goes to QueueRequest directly.
    // They must be in place before the text is written.
    AddCallParams(params, false);
    std::string text;
    if (data)
        LMJsonText::AppendObjectWith(text, params, "Data", [&](std::string& out) { data->AppendJson(out); });
    else
        LMJsonText::AppendValue(text, params);
    // QueueRequest encrypts the text before it returns, so neither the text nor the data object is
    // needed by the request afterwards.
    QueueRequest(API_Logging, Method::Post, text, recordTaken(std::move(onSuccess)), {}, {},
                 std::move(onFailure), false);
}

nlohmann::json LumoraSessionImpl::LogParams(double timestamp, double levelTime, std::int32_t level,
                                            std::int32_t eventID, std::optional<double> positionX,
                                            std::optional<double> positionY) const {
    // Moves the device timestamp to server time: with an offset of 10, 990.5 is sent as 1000.5.
    // The result is encrypted into the request, so a record sent again under a later login keeps
    // the offset it was made with.
    nlohmann::json params = {{"Timestamp", timestamp + m_nTimeDelta},
                             {"LevelTime", levelTime},
                             {"Level", level},
                             {"EventID", eventID}};
    // A missing position leaves its key out, which keeps it distinct from a position of 0.
    if (positionX) params["PositionX"] = *positionX;
    if (positionY) params["PositionY"] = *positionY;
    return params;
}

void LumoraSessionImpl::GetSurvey(const std::string& tag, LMElementCallback onSuccess,
                                  LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, LM_LOGGED_IN)) return;
    // The result element reaches the caller unconverted, as in GetScoreList.
    SendAPIRequest(API_Survey, Method::Get, nlohmann::json{{"Tag", tag}}, passElement(), {},
                   typed<LMXmlElement>(std::move(onSuccess)), std::move(onFailure));
}

void LumoraSessionImpl::SubmitAnswers(std::int32_t surveyInstanceID, const nlohmann::json& answers,
                                      LMSuccessCallback onSuccess, LMFailureCallback onFailure) {
    if (!AssertPreCondition(onFailure, LM_LOGGED_IN)) return;
    // Like a score, this is not kept in the outbox, so answers still queued when a login starts
    // are dropped.
    SendAPIRequest(API_Survey, Method::Post,
                   nlohmann::json{{"SurveyInstanceID", surveyInstanceID}, {"Answers", answers}}, {}, {},
                   plain(std::move(onSuccess)), std::move(onFailure));
}

}  // namespace nimbrel

#pragma once
// The session with the research server and its request transport.
//
// Requests go out one at a time, in the order submitted. Each is built once (URL, method, form
// fields with the encrypted parameter block) and sent through an engine::HttpClient whose
// notifications arrive on the game's thread. A failed request goes back to the head of the queue
// and the queue stalls until RetryQueuedRequest or a new submission; a login empties the queue.
//
// Gameplay records are never lost that way. Each is kept in the outbox (a durable
// queue in the data folder) under the player whose login made it, from when it is built until
// the server has taken it. A login sets aside the ones still waiting instead of dropping them;
// once a login of that same player succeeds they go out first, in their order, under the new
// login's ApiKey with their encrypted block unchanged, followed by whatever the outbox kept
// for that player from an earlier run of the program. A record waiting for another player is
// never sent under this one: it stays set aside (and on disk) until that player logs in.
//
// Diagnostic lines ("LM Status - ", "LM Complete - ", "LM Error - " + call name, and refusals)
// never hold the password, the user code, the ApiKey, the game key or a decrypted result.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/HttpClient.h"
#include "engine/store/DurableQueue.h"
#include "src/Lumora/APICallRequest.h"
#include "src/Lumora/ILMSession.h"
#include "src/Lumora/LMCrypto.h"

namespace nimbrel {

class LumoraSessionImpl final : public ILMSession,
                                public ILMGameData,
                                public ILMHighScores,
                                public ILMLogging,
                                public ILMSurvey {
  public:
    // Precondition flags.
    static constexpr int LM_LOGGED_IN = 1;
    static constexpr int LM_LOGGING_ENABLED = 2;

    // Call names, appended to LumoraAPIURL.
    static constexpr std::string_view API_GameStatus = "game_status";
    static constexpr std::string_view API_LogIn = "login";
    static constexpr std::string_view API_GameData = "game_data";
    static constexpr std::string_view API_HighScores = "game_highscore";
    static constexpr std::string_view API_Logging = "game_log";
    static constexpr std::string_view API_Survey = "survey";

    // Used until Initialize is given the research server's address.
    static constexpr std::string_view DefaultServerAddress = "http://127.0.0.1/";
    static constexpr std::string_view ServicePath = "lumora/TRUNK/";
    static constexpr std::string_view NotInitializedText =
        "LM \u00B7 Error: Lumora session object not initialized!";

    using Method = APICallRequest::Method;

    using OwnSuccess = std::function<void(APICallRequest&, const LMCompletion&, const LMXmlElement&)>;
    using OwnFailure = std::function<void(APICallRequest&, const LMErrorEvent&)>;

    // What the session needs from the application.
    struct Environment {
        std::shared_ptr<engine::HttpClient> http;
        // The device's UTC clock in seconds.
        std::function<double()> utcSeconds;
        // Receives each diagnostic line.
        std::function<void(const std::string&)> diagnostic;
        // Where durable requests are kept until the server has them; none: in memory.
        std::shared_ptr<engine::DurableQueue> outbox;
    };

    // Told of each gameplay record from an earlier run once the server has taken it, with the
    // parameters it carried (the record is under "Data").
    using EarlierRecordHook = std::function<void(const nlohmann::json& params)>;

    explicit LumoraSessionImpl(Environment environment);
    LumoraSessionImpl(const LumoraSessionImpl&) = delete;
    LumoraSessionImpl& operator=(const LumoraSessionImpl&) = delete;
    ~LumoraSessionImpl() override;

    engine::HttpClient& Http() { return *m_env.http; }
    void SetDeviceClock(std::function<double()> utcSeconds) { m_env.utcSeconds = std::move(utcSeconds); }
    void SetEarlierRecordHook(EarlierRecordHook hook) { m_earlierRecordHook = std::move(hook); }
    // Durable requests set aside by a login, waiting for their player's next login.
    std::size_t SetAsideCount() const { return m_setAside.size(); }

    // ILMSession
    std::int32_t GameID() const override { return m_nGameID; }
    std::string Platform() const override;
    std::string PrivateKey() const override;
    bool IsLoggedIn() const override { return m_lmLogin.has_value(); }
    bool IsAnonymous() const override { return m_bLoggedInAnonymously; }
    std::string LumoraURL() const override { return Base_Path; }
    std::string LumoraAPIURL() const override { return API_Path; }
    std::string LastUserName() const override { return m_strLastUserName; }
    void SetLastUserName(const std::string& name) override { m_strLastUserName = name; }
    std::string LastPassword() const override { return m_strLastPassword; }
    void SetLastPassword(const std::string& password) override { m_strLastPassword = password; }
    void SetUniversalID(const std::string& id) override { m_strUniversalID = id; }
    std::int32_t LastHTTPStatus() const override { return m_nLastHttpStatus; }
    ILMGameData& GameData() override { return *this; }
    ILMHighScores& HighScores() override { return *this; }
    ILMLogging& Logging() override { return *this; }
    ILMSurvey& Survey() override { return *this; }
    void SetDialogCallbacks(LMSuccessCallback onSuccess, LMFailureCallback onFailure) override;
    bool Initialize(std::int32_t gameID, const std::string& gameKey, const std::string& platform,
                    std::optional<std::string> baseURL = std::nullopt) override;
    bool HasQueuedRequests() const override { return !m_vecQueue.empty(); }
    bool RetryQueuedRequest(LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) override;
    void GameStatus(LMStatusCallback onSuccess = {}, LMFailureCallback onFailure = {}) override;
    void LogIn(const std::string& userName, const std::string& passwordOrCode, bool isUserCode = false,
               LMLoginCallback onSuccess = {}, LMFailureCallback onFailure = {}) override;
    void LogInAnonymous(std::uint32_t anonymousUserID, LMLoginCallback onSuccess = {},
                        LMFailureCallback onFailure = {}) override;
    void LogOut(LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) override;

    // ILMGameData
    void Fetch(const LMVariables& variables, LMVariablesCallback onSuccess = {},
               LMFailureCallback onFailure = {}) override;
    void Store(const LMVariables& variables, LMSuccessCallback onSuccess = {},
               LMFailureCallback onFailure = {}) override;
    void Delete(const LMVariables& variables, LMSuccessCallback onSuccess = {},
                LMFailureCallback onFailure = {}) override;

    // ILMHighScores
    void SubmitScore(double score, std::optional<std::string> tag = std::nullopt,
                     LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) override;
    void GetScoreList(std::uint32_t limit, std::uint32_t contextLimit,
                      std::optional<std::string> tag = std::nullopt, LMElementCallback onSuccess = {},
                      LMFailureCallback onFailure = {}) override;

    // ILMLogging
    void LogData(double timestamp, double levelTime, std::int32_t level, std::int32_t eventID,
                 std::optional<std::string> actor = std::nullopt,
                 std::optional<double> positionX = std::nullopt,
                 std::optional<double> positionY = std::nullopt,
                 std::optional<double> positionZ = std::nullopt,
                 std::optional<nlohmann::json> data = std::nullopt,
                 std::optional<nlohmann::json> subEvents = std::nullopt, LMSuccessCallback onSuccess = {},
                 LMFailureCallback onFailure = {}) override;
    // The record's data is written into the request's parameters as text, never built as a
    // JSON value: the request is the one LogData makes of the same data, byte for byte.
    void LogRecord(double timestamp, double levelTime, std::int32_t level, std::int32_t eventID,
                   std::optional<double> positionX, std::optional<double> positionY,
                   std::shared_ptr<const LMRecordData> data, LMSuccessCallback onSuccess = {},
                   LMFailureCallback onFailure = {}) override;

    // ILMSurvey
    void GetSurvey(const std::string& tag, LMElementCallback onSuccess = {},
                   LMFailureCallback onFailure = {}) override;
    void SubmitAnswers(std::int32_t surveyInstanceID, const nlohmann::json& answers,
                       LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) override;

    // Checks what an operation needs before anything is queued. Throws LMError before Initialize;
    // otherwise a refusal is written as a diagnostic line, reported to `onFailure` and gives false.
    bool AssertPreCondition(const LMFailureCallback& onFailure, int flags);

    // Builds the request (adding GameKey, and Platform when due, to `params`), queues it and
    // starts it if nothing is in flight.
    void SendAPIRequest(std::string_view call, Method method, nlohmann::json params, OwnSuccess onSuccess,
                        OwnFailure onFailure, LMClientSuccess onSuccessClient,
                        LMFailureCallback onFailureClient, bool isLoginCall = false);

  private:
    // Adds GameKey, and Platform when due, to a call's parameters (an object from then on).
    void AddCallParams(nlohmann::json& params, bool isLoginCall) const;
    // Builds the request from its parameters' JSON text, queues it and starts it if nothing is in
    // flight.
    void QueueRequest(std::string_view call, Method method, const std::string& paramsText,
                      OwnSuccess onSuccess, OwnFailure onFailure, LMClientSuccess onSuccessClient,
                      LMFailureCallback onFailureClient, bool isLoginCall);
    // The parameters every gameplay record carries.
    nlohmann::json LogParams(double timestamp, double levelTime, std::int32_t level, std::int32_t eventID,
                             std::optional<double> positionX, std::optional<double> positionY) const;
    void Diagnostic(const std::string& line) const;
    void Start(const std::shared_ptr<APICallRequest>& request);
    void OnStatus(const std::shared_ptr<APICallRequest>& request, const engine::HttpStatus& status);
    void OnComplete(const std::shared_ptr<APICallRequest>& request, const engine::HttpResponse& response);
    void OnFailure(const std::shared_ptr<APICallRequest>& request, const LMErrorEvent& error);
    LMErrorEvent MakeError(LMErrorEvent::Type type, std::string kind, std::string text) const;
    // Empties the queue before a login; a request in flight finishes. Durable requests are set
    // aside rather than dropped.
    void EmptyQueueForLogin();
    // After a successful login: the set-aside and earlier-run requests of this login's player
    // go to the head of the queue under its ApiKey; those of other players wait.
    void RequeueDurableRequests();
    // The player the current login belongs to, as the outbox files its requests.
    std::string OwnerScope() const;
    // Makes the request's HTTP form from its method and Data, with `apiKey` when given.
    void BuildForm(APICallRequest& request, const std::optional<std::string>& apiKey) const;
    void SendLogin(nlohmann::json params, LMLoginCallback onSuccess, LMFailureCallback onFailure);
    // Throws LMError(MSG_GDInvalidArgs) when "index" or "format" holds a value.
    static void AssertNoReservedWords(const LMVariables& variables);

    Environment m_env;

    std::string Base_Path;
    std::string API_Path;
    std::int32_t m_nGameID = 0;
    std::string m_strPrivateKey;
    LMCrypto m_crypto;  // the game key's cipher
    std::string m_strPlatform;
    bool m_bLoggedInAnonymously = false;
    std::int32_t m_nLastHttpStatus = 0;
    bool m_lastRedirectionFlag = false;
    std::optional<LMLogin> m_lmLogin;
    std::optional<LMGameStatus> m_lmGameStatus;
    bool m_bIsInitialized = false;
    std::optional<std::string> m_strUniversalID;
    std::int32_t m_nTimeDelta = 0;
    std::string m_strLastUserName;
    std::string m_strLastPassword;
    std::shared_ptr<APICallRequest> m_activeRequest;
    std::shared_ptr<APICallRequest> m_failedRequest;
    LMSuccessCallback m_successHook;
    LMFailureCallback m_failureHook;
    std::deque<std::shared_ptr<APICallRequest>> m_vecQueue;
    std::deque<std::shared_ptr<APICallRequest>> m_setAside;
    EarlierRecordHook m_earlierRecordHook;
};

}  // namespace nimbrel

// The request transport: building, queueing, sending and finishing requests.
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "proto/Envelope.h"
#include "proto/FormEncoding.h"
#include "src/Lumora/LMCrypto.h"
#include "src/Lumora/LumoraSessionImpl.h"

namespace nimbrel {

namespace {

using Method = APICallRequest::Method;

// Gameplay records: what the study must not lose. (A score that a login drops is submitted
// again at the end of the next game, which always sends the player's best.)
bool isDurableCall(std::string_view call, Method method) {
    return method == Method::Post && call == LumoraSessionImpl::API_Logging;
}

const char* methodName(Method m) {
    return m == Method::Get ? "GET" : m == Method::Post ? "POST" : "DELETE";
}

// A durable request as the outbox keeps it: no ApiKey (a later login brings its own).
std::string outboxPayload(const APICallRequest& r) {
    return nlohmann::json{{"call", r.APICall}, {"method", methodName(r.HttpMethod)}, {"data", r.DataField}}
        .dump();
}

std::optional<APICallRequest> fromOutbox(const engine::DurableQueue::Item& item) {
    try {
        const auto j = nlohmann::json::parse(item.payload);
        APICallRequest r;
        r.APICall = j.at("call").get<std::string>();
        const auto method = j.at("method").get<std::string>();
        r.HttpMethod = method == "GET" ? Method::Get : method == "DELETE" ? Method::Delete : Method::Post;
        r.DataField = j.at("data").get<std::string>();
        r.Durable = true;
        r.Owner = item.scope;
        r.OutboxID = item.id;
        r.FromEarlierRun = true;
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool successful(int status) {
    return status >= 200 && status <= 299;
}

std::string describe(const engine::HttpStatus& status) {
    return "HTTP status " + std::to_string(status.code) + (status.redirected ? " (redirected)" : "");
}

std::string describe(const engine::HttpResponse& response) {
    return "HTTP " + std::to_string(response.status) + ", " + std::to_string(response.body.size()) +
           " bytes" + (response.redirected ? " (redirected)" : "");
}

}  // namespace

void LumoraSessionImpl::SendAPIRequest(std::string_view call, Method method, nlohmann::json params,
                                       OwnSuccess onSuccess, OwnFailure onFailure,
                                       LMClientSuccess onSuccessClient, LMFailureCallback onFailureClient,
                                       bool isLoginCall) {
    AddCallParams(params, isLoginCall);
    // Texts that are not valid UTF-8 are sent with replacement characters rather than dropped.
    QueueRequest(call, method, params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                 std::move(onSuccess), std::move(onFailure), std::move(onSuccessClient),
                 std::move(onFailureClient), isLoginCall);
}

void LumoraSessionImpl::AddCallParams(nlohmann::json& params, bool isLoginCall) const {
    if (!params.is_object()) params = nlohmann::json::object();
    params["GameKey"] = m_strPrivateKey;
    if (!IsLoggedIn() || isLoginCall) params["Platform"] = m_strPlatform;
}

void LumoraSessionImpl::QueueRequest(std::string_view call, Method method, const std::string& paramsText,
                                     OwnSuccess onSuccess, OwnFailure onFailure,
                                     LMClientSuccess onSuccessClient, LMFailureCallback onFailureClient,
                                     bool isLoginCall) {
    auto request = std::make_shared<APICallRequest>();
    request->APICall = std::string(call);
    request->HttpMethod = method;
    request->DataField = m_crypto.Encrypt(paramsText);
    const bool withKey = IsLoggedIn() && !isLoginCall;
    BuildForm(*request, withKey ? std::optional(m_lmLogin->ApiKey()) : std::nullopt);
    request->OnSuccess = std::move(onSuccess);
    request->OnFailure = std::move(onFailure);
    request->OnSuccessClient = std::move(onSuccessClient);
    request->OnFailureClient = std::move(onFailureClient);
    request->IsLoginCall = isLoginCall;
    request->Durable = withKey && isDurableCall(call, method);
    if (request->Durable) {
        request->Owner = OwnerScope();
        request->OutboxID = m_env.outbox->append(request->Owner, outboxPayload(*request));
    }
    m_vecQueue.push_back(std::move(request));
    RetryQueuedRequest();
}

void LumoraSessionImpl::BuildForm(APICallRequest& request, const std::optional<std::string>& apiKey) const {
    proto::FormFields fields{{"ID", std::to_string(m_nGameID)}, {"Data", request.DataField}};
    if (apiKey) fields.emplace_back("ApiKey", *apiKey);
    if (request.HttpMethod == Method::Delete) fields.emplace_back("_method", "DELETE");
    const std::string url = API_Path + request.APICall;
    const std::string form = proto::formEncoded(fields);
    request.Request = request.HttpMethod == Method::Get ? engine::HttpRequest::get(url + "?" + form)
                                                        : engine::HttpRequest::post(url, form);
}

std::string LumoraSessionImpl::OwnerScope() const {
    // The universal id is the server's own random name for the account, so it tells players
    // apart across servers and across the names they type. The key's fingerprint keeps a record
    // encrypted under an earlier key (a study that changed it) from being sent under a new one,
    // which the server could not read.
    const std::string& uid = m_lmLogin ? m_lmLogin->UniversalID() : std::string();
    std::uint32_t fingerprint = 2166136261u;  // FNV-1a: the same in every build
    for (const unsigned char c : m_strPrivateKey)
        fingerprint = (fingerprint ^ c) * 16777619u;
    char key[9];
    std::snprintf(key, sizeof key, "%08x", fingerprint);
    return "game " + std::to_string(m_nGameID) + " key " + key +
           (m_bLoggedInAnonymously ? " anonymous " : " player ") +
           (uid.empty() ? "name " + m_strLastUserName : uid);
}

bool LumoraSessionImpl::RetryQueuedRequest(LMSuccessCallback onSuccess, LMFailureCallback onFailure) {
    if (m_activeRequest || m_vecQueue.empty()) return false;
    auto request = m_vecQueue.front();
    m_vecQueue.pop_front();
    m_activeRequest = request;
    if (onSuccess) request->OnSuccessClient = [cb = std::move(onSuccess)](const LMCallResult&) { cb(); };
    if (onFailure) request->OnFailureClient = std::move(onFailure);
    Start(request);
    return true;
}

void LumoraSessionImpl::Start(const std::shared_ptr<APICallRequest>& request) {
    // Handlers hold the request weakly: a request dropped from the session reports nothing.
    const std::weak_ptr<APICallRequest> weak = request;
    engine::HttpHandlers handlers;
    handlers.onStatus = [this, weak](const engine::HttpStatus& s) {
        if (auto r = weak.lock()) OnStatus(r, s);
    };
    handlers.onComplete = [this, weak](const engine::HttpResponse& response) {
        if (auto r = weak.lock()) OnComplete(r, response);
    };
    handlers.onError = [this, weak](const engine::HttpError& e) {
        auto r = weak.lock();
        if (!r) return;
        const bool security = e.kind == engine::HttpError::Kind::Security;
        const char* kind = security                                     ? "SecurityError"
                           : e.kind == engine::HttpError::Kind::Timeout ? "Timeout"
                                                                        : "IOError";
        LMErrorEvent error = MakeError(
            security ? LMErrorEvent::Type::SecurityError : LMErrorEvent::Type::IOError, kind, e.message);
        error.responseBody = std::string();  // the connection failed: nothing was answered
        OnFailure(r, error);
    };
    request->Loader = m_env.http->start(request->Request, std::move(handlers));
}

void LumoraSessionImpl::OnStatus(const std::shared_ptr<APICallRequest>& request,
                                 const engine::HttpStatus& status) {
    m_nLastHttpStatus = status.code;
    m_lastRedirectionFlag = status.redirected;
    Diagnostic("LM Status - " + request->APICall + ": " + describe(status));
}

void LumoraSessionImpl::OnComplete(const std::shared_ptr<APICallRequest>& request,
                                   const engine::HttpResponse& response) {
    Diagnostic("LM Complete - " + request->APICall + ": " + describe(response));
    if (!successful(m_nLastHttpStatus) || m_lastRedirectionFlag) {
        OnFailure(request, MakeError(LMErrorEvent::Type::IOError, "Redirection Fix",
                                     "Wrong handler called due to redirection!"));
        return;
    }

    // Reading the answer decides the outcome; handlers run only after, outside the try, so an
    // exception from a caller's callback is never mistaken for unreadable data.
    std::optional<LMErrorEvent> failure;
    LMXmlElement result;
    try {
        const auto envelope = proto::readEnvelope(response.body);
        if (!envelope) {
            failure = MakeError(LMErrorEvent::Type::IOError, "OnComplete XML Error",
                                "OnComplete called but the response doesn't contain valid XML.");
        } else {
            m_nLastHttpStatus = envelope->httpCode;
            if (!successful(envelope->httpCode)) {
                failure = MakeError(LMErrorEvent::Type::ServerStatus, "http_code",
                                    "The server answered http_code " + std::to_string(envelope->httpCode) +
                                        (envelope->error ? ": " + *envelope->error : std::string()));
                failure->responseBody = response.body;
            } else if (envelope->data) {
                const std::string plain = m_crypto.Decrypt(*envelope->data);
                if (!plain.empty()) {
                    auto doc = std::make_shared<pugi::xml_document>();
                    if (!proto::parseXml(plain, *doc)) throw std::runtime_error("the result is not XML");
                    result = LMXmlElement(std::move(doc));
                }
            }
        }
    } catch (const std::exception&) {
        failure = MakeError(LMErrorEvent::Type::IOError, "XML Error", "Failed to interprety the XML data.");
    }
    if (failure) {
        OnFailure(request, *failure);
        return;
    }

    // The server has it: the outbox can let it go.
    if (request->OutboxID) m_env.outbox->remove(request->OutboxID);
    if (request->FromEarlierRun && m_earlierRecordHook && request->APICall == API_Logging) {
        try {
            m_earlierRecordHook(nlohmann::json::parse(m_crypto.Decrypt(request->DataField)));
        } catch (const std::exception&) {
            // Only the events stream misses it; the server has the record.
        }
    }
    if (request->OnSuccess)
        request->OnSuccess(*request, LMCompletion{m_nLastHttpStatus, response.body}, result);
    else if (request->OnSuccessClient)
        request->OnSuccessClient(LMCallResult{});
    if (m_successHook) m_successHook();
    if (m_activeRequest == request) m_activeRequest.reset();
    RetryQueuedRequest();
}

void LumoraSessionImpl::OnFailure(const std::shared_ptr<APICallRequest>& request, const LMErrorEvent& error) {
    Diagnostic("LM Error - " + request->APICall + ": " + error.toString());
    m_failedRequest = request;
    if (m_activeRequest == request) m_activeRequest.reset();
    const bool discard = request->DiscardOnFailure;
    if (discard && request->Durable)
        m_setAside.push_back(request);  // kept for its player's next login
    else if (!discard)
        m_vecQueue.push_front(request);
    if (request->OnFailure)
        request->OnFailure(*request, error);
    else if (request->OnFailureClient)
        request->OnFailureClient(error);
    if (m_failureHook) m_failureHook(error);
    m_failedRequest.reset();
    // A discarded request leaves nothing stalled: go on with the login that superseded it.
    if (discard) RetryQueuedRequest();
}

void LumoraSessionImpl::EmptyQueueForLogin() {
    for (auto& request : m_vecQueue)
        if (request->Durable) m_setAside.push_back(std::move(request));
    m_vecQueue.clear();
    if (m_activeRequest) m_activeRequest->DiscardOnFailure = true;
}

void LumoraSessionImpl::RequeueDurableRequests() {
    const std::string owner = OwnerScope();
    // Durable requests built under the previous login while this one was on its way join the
    // set-aside ones, behind them.
    std::deque<std::shared_ptr<APICallRequest>> rest;
    for (auto& request : m_vecQueue)
        (request->Durable ? m_setAside : rest).push_back(std::move(request));
    m_vecQueue = std::move(rest);

    std::set<std::int64_t> inMemory;
    if (m_activeRequest && m_activeRequest->OutboxID) inMemory.insert(m_activeRequest->OutboxID);
    for (const auto& request : m_setAside)
        if (request->OutboxID) inMemory.insert(request->OutboxID);

    // What an earlier run left in the outbox is older than anything made in this one.
    std::deque<std::shared_ptr<APICallRequest>> mine;
    for (const auto& item : m_env.outbox->list(owner)) {
        if (inMemory.count(item.id)) continue;
        if (auto request = fromOutbox(item))
            mine.push_back(std::make_shared<APICallRequest>(std::move(*request)));
        else
            m_env.outbox->remove(item.id);  // not ours to read: nothing could send it
    }
    std::deque<std::shared_ptr<APICallRequest>> others;
    for (auto& request : m_setAside)
        (request->Owner == owner ? mine : others).push_back(std::move(request));
    m_setAside = std::move(others);

    for (auto it = mine.rbegin(); it != mine.rend(); ++it) {
        APICallRequest& request = **it;
        request.DiscardOnFailure = false;
        BuildForm(request, m_lmLogin->ApiKey());
        m_vecQueue.push_front(*it);
    }
    if (!mine.empty())
        Diagnostic("LM Status - outbox: " + std::to_string(mine.size()) +
                   " waiting gameplay records go out under this login");
}

}  // namespace nimbrel

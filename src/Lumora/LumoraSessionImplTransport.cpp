// The request transport: building, queueing, sending and finishing requests.
#include <exception>

#include "engine/net/FormEncoding.h"
#include "proto/Envelope.h"
#include "src/Lumora/LMCrypto.h"
#include "src/Lumora/LumoraSessionImpl.h"

namespace nimbrel {

namespace {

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
    if (!params.is_object()) params = nlohmann::json::object();
    params["GameKey"] = m_strPrivateKey;
    if (!IsLoggedIn() || isLoginCall) params["Platform"] = m_strPlatform;

    // Texts that are not valid UTF-8 are sent with replacement characters rather than dropped.
    const std::string json = params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    engine::FormFields fields{{"ID", std::to_string(m_nGameID)}, {"Data", LMCrypto::Encrypt(json)}};
    if (IsLoggedIn() && !isLoginCall) fields.emplace_back("ApiKey", m_lmLogin->ApiKey());
    if (method == Method::Delete) fields.emplace_back("_method", "DELETE");

    auto request = std::make_shared<APICallRequest>();
    request->APICall = std::string(call);
    const std::string url = API_Path + request->APICall;
    const std::string form = engine::formEncode(fields);
    request->Request = method == Method::Get ? engine::HttpRequest::get(url + "?" + form)
                                             : engine::HttpRequest::post(url, form);
    request->OnSuccess = std::move(onSuccess);
    request->OnFailure = std::move(onFailure);
    request->OnSuccessClient = std::move(onSuccessClient);
    request->OnFailureClient = std::move(onFailureClient);
    request->IsLoginCall = isLoginCall;
    m_vecQueue.push_back(std::move(request));
    RetryQueuedRequest();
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
                const std::string plain = LMCrypto::Decrypt(*envelope->data);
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
    if (!discard) m_vecQueue.push_front(request);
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
    m_vecQueue.clear();
    if (m_activeRequest) m_activeRequest->DiscardOnFailure = true;
}

}  // namespace nimbrel

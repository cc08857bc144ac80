#pragma once
// One queued or active server request. Its URL, method and form fields are fixed when it is
// built, so a retry resends the very same bytes.

#include <functional>
#include <memory>
#include <string>

#include "engine/net/HttpClient.h"
#include "src/Lumora/LMCallbacks.h"

namespace nimbrel {

// The finished HTTP exchange, as the operations' own success handlers see it.
struct LMCompletion {
    int httpStatus = 0;
    std::string body;
};

struct APICallRequest {
    enum class Method { Get, Post, Delete };

    std::string APICall;
    std::unique_ptr<engine::HttpTransfer> Loader;
    engine::HttpRequest Request;
    // The operation's own handlers: they convert the result and call the client callbacks below,
    // read from the request when they run (a retry may have replaced them).
    std::function<void(APICallRequest&, const LMCompletion&, const LMXmlElement&)> OnSuccess;
    std::function<void(APICallRequest&, const LMErrorEvent&)> OnFailure;
    LMClientSuccess OnSuccessClient;
    LMFailureCallback OnFailureClient;
    bool IsLoginCall = false;
    // Set on a request in flight when a login empties the queue: should it fail, it is reported
    // but not put back, so it cannot stall the login queued behind it.
    bool DiscardOnFailure = false;

    // What the form is made of, kept so that a gameplay record can be sent again under a later
    // login of its player: the same encrypted Data (the server knows a resent record by it)
    // with that login's ApiKey.
    Method HttpMethod = Method::Post;
    std::string DataField;
    // Gameplay records are durable: kept in the session's outbox, under the player
    // whose login made them (Owner), from the moment they are built until the server takes
    // them. OutboxID is their place there (0: kept in memory only).
    bool Durable = false;
    std::string Owner;
    std::int64_t OutboxID = 0;
    // Made from the outbox, after an earlier run of the program lost it.
    bool FromEarlierRun = false;
};

}  // namespace nimbrel

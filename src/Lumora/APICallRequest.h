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
};

}  // namespace nimbrel

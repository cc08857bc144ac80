#pragma once
// What a failure callback receives: one error with its message text.

#include <optional>
#include <string>

namespace nimbrel {

struct LMErrorEvent {
    enum class Type {
        Refusal,        // the precondition check refused the call; nothing was sent
        IOError,        // the transport failed, or the answer could not be used
        SecurityError,  // the secure connection could not be established
        ServerStatus,   // the server answered with an http_code outside 200-299
    };
    Type type = Type::IOError;
    // "Refusal", "Redirection Fix", "OnComplete XML Error", "XML Error", "Timeout", "IOError",
    // "SecurityError" or "http_code".
    std::string kind;
    std::string text;
    // The session's last HTTP status when the failure was reported.
    int httpStatus = 0;
    // What the server answered, as the login dialog reads it: the body of a ServerStatus failure
    // (it holds the server's Error text); empty for IOError and SecurityError (nothing arrived);
    // absent for refusals and for answers the transport could not use.
    std::optional<std::string> responseBody;

    // "kind: text", as diagnostic lines show it.
    std::string toString() const { return kind + ": " + text; }
};

}  // namespace nimbrel

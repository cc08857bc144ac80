#pragma once
// What an HTTP transfer sends, and what it reports back.

#include <string>
#include <utility>

namespace engine {

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    // Absolute http:// or https:// URL, query string included.
    std::string url;
    // POST only: the body and its content type.
    std::string body;
    std::string contentType = "application/x-www-form-urlencoded";

    static HttpRequest get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }
    static HttpRequest post(std::string url, std::string body) {
        HttpRequest r;
        r.method = Method::Post;
        r.url = std::move(url);
        r.body = std::move(body);
        return r;
    }
};

// Reported once per transfer, before its completion or error. `code` is 0 when no response
// arrived (the connection failed); `redirected` marks a 3xx answer, which is never followed.
struct HttpStatus {
    int code = 0;
    bool redirected = false;
};

// A transfer that received a whole response, whatever its status.
struct HttpResponse {
    int status = 0;
    bool redirected = false;
    std::string body;
};

// A transfer that ended without a whole response.
struct HttpError {
    enum class Kind {
        Io,        // connection refused or broken, bad URL, unreadable response
        Security,  // TLS handshake or certificate verification failed
        Timeout,   // the transfer took longer than the client's time-out
    };
    Kind kind = Kind::Io;
    std::string message;
};

}  // namespace engine

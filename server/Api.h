#pragma once
// The research protocol behind the HTTP routes: decodes a request, checks its game and key,
// resolves its session, runs the call and wraps the answer in the XML envelope.
//
// game_log, the call that comes by the thousand, takes its game and session rows from memory
// (RowCache) when it can, and its write confirms them (see once() in Call.h). Whenever the answer
// from remembered rows would be anything but a success, the request is answered once more from the
// rows as the database holds them, exactly as every other call is: so no answer depends on what
// was remembered.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "server/Call.h"
#include "server/Cleanup.h"
#include "server/LimitLog.h"
#include "server/RefusalCounts.h"
#include "server/RowCache.h"

namespace nimbrel::server {

// One HTTP request as the transport received it.
struct HttpRequest {
    std::string method;       // "GET" or "POST"
    std::string call;         // the last path segment, e.g. "game_log"
    std::string query;        // raw query string (GET fields)
    std::string body;         // raw body (POST fields)
    std::string contentType;  // of the body
    std::string address;      // the client's IP address
};

// The single answer for every request whose game, Data or GameKey does not check out: the same
// bytes whichever check failed.
std::string uniformFailureBody();

class Api final {
  public:
    Api(Store& db, const Settings& settings);
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    // Handles one request; the result is the envelope text, always sent with HTTP status 200.
    std::string handle(const HttpRequest& request);

    // What answering a request later takes from its connection.
    struct Later {
        std::function<void(std::function<void()>)> post;  // runs a step on the connection's thread
        std::function<void(std::string)> reply;           // from such a step: the envelope text
        std::function<void(HttpRequest)> instead;         // from such a step: handle() is to answer
    };
    // A game_log whose rows are remembered, on a store that writes in the background, is answered
    // once its commit is durable, with no thread waiting for it: the answer is the same as
    // handle()'s. True when that is under way; false (and nothing done) when handle() is to answer.
    bool answerLater(const HttpRequest& request, Later later);
    // Whether answerLater() may take the request at all: a caller need not get its connection
    // ready for one that it never takes.
    bool mayAnswerLater(const HttpRequest& request) const {
        return request.call == "game_log" && db_.writesInBackground();
    }

    // Refused calls since start, by cause (for the study console).
    const RefusalCounts& refusalCounts() const { return refusalCounts_; }
    // The store the calls use.
    Store& store() const { return db_; }

  private:
    // Where a request's game and session rows came from, and what its write did with them.
    struct Rows {
        bool mayRemember = false;  // they may be taken from memory
        bool remembered = false;   // they were
        std::int64_t gameId = -1;
        std::optional<std::string> keyHash;     // of the ApiKey given
        std::optional<std::int64_t> touchedAt;  // the last_seen the write stored
        bool onlyRemembered = false;            // rows not in memory end the call (NotRemembered)
        DeferredWrite* deferTo = nullptr;       // see Call::deferTo
    };
    struct LaterCall;

    Answer process(const HttpRequest& request, std::optional<Game>& game, Rows& rows);
    // A game_log answered from remembered rows; nullopt when it is to be answered from the
    // database instead.
    std::optional<Answer> fromRemembered(const HttpRequest& request, std::optional<Game>& game);
    // After a successful write: the session's remembered last_seen follows the stored one.
    void keepTouch(const Rows& rows);
    // The last step of answerLater(), once the write is done or has failed.
    void finishLater(LaterCall& later, std::exception_ptr error);
    // The envelope for an answer (or the uniform failure, without one), with the request's log
    // line and, for a refusal, its reason in words and its count.
    std::string respond(const HttpRequest& request, const std::optional<Game>& game,
                        const std::optional<Answer>& answer, const std::string& reason,
                        std::chrono::steady_clock::time_point start);

    Store& db_;
    Settings settings_;
    PasswordHasher hasher_;
    LoginThrottle throttle_;
    Services services_;
    RowCache rows_;
    std::unique_ptr<RowWatch> watch_;  // ends before rows_ goes away
    Cleanup cleanup_;
    LimitLog refusals_;  // why calls were refused, once per client address and minute
    RefusalCounts refusalCounts_;
};

}  // namespace nimbrel::server

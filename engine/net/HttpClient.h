#pragma once
// HTTP transfers driven by the main loop: no thread of their own. poll() (installed as a poller of
// the Application by attach) advances every transfer and delivers its notifications on the
// calling thread, so handlers run on the game's one thread between other events.
//
// Each transfer reports, in this order, exactly one status and then exactly one completion or
// error. Redirects are never followed: a 3xx answer completes with `redirected` set. TLS
// certificates and host names are always verified. Only http and https URLs are accepted. A
// transfer that runs longer than the time-out ends in an error of kind Timeout.
//
//   engine::HttpClient http;
//   http.attach(app);
//   auto transfer = http.start(request, {.onStatus = ..., .onComplete = ..., .onError = ...});
//
// Destroying the HttpTransfer cancels it; no handler of a cancelled transfer runs. Destroying the
// client cancels every transfer still running.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/net/HttpRequest.h"

namespace engine {

class Application;

struct HttpHandlers {
    std::function<void(const HttpStatus&)> onStatus;
    std::function<void(const HttpResponse&)> onComplete;
    std::function<void(const HttpError&)> onError;
};

class HttpTransfer final {
  public:
    struct State;
    struct Owner;
    HttpTransfer(std::weak_ptr<Owner> owner, std::shared_ptr<State> state);
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;
    ~HttpTransfer();

    // Stops the transfer; none of its handlers runs afterwards.
    void cancel();
    // Started and neither finished nor cancelled.
    bool active() const;

  private:
    std::weak_ptr<Owner> owner_;
    std::shared_ptr<State> state_;
};

class HttpClient final {
  public:
    struct Options {
        // Whole-transfer limit in milliseconds (connection, request and response).
        long timeoutMs = 30000;
        long connectTimeoutMs = 10000;
        // A PEM bundle of trusted certificates instead of the system's; empty for the system's.
        std::string caFile;
    };

    HttpClient();
    explicit HttpClient(Options options);
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;
    ~HttpClient();

    // Applies to transfers started afterwards.
    void setOptions(Options options);
    const Options& options() const;

    // Starts a transfer; its handlers run from later poll() calls only, never from here. A URL
    // the client cannot use fails at the next poll() with an error of kind Io.
    std::unique_ptr<HttpTransfer> start(const HttpRequest& request, HttpHandlers handlers);

    // Advances all transfers without waiting and delivers what happened.
    void poll();
    // Polls on every turn of the application's loop for as long as this client lives; in stepped
    // time the loop's clock waits while a transfer is under way.
    void attach(Application& app);

    std::size_t activeTransfers() const;

    // Closes the connections kept alive after finished transfers, so a server shutting down need
    // not wait for them to time out. Only while no transfer runs; false (and nothing closed)
    // otherwise.
    bool closeIdleConnections();

  private:
    std::shared_ptr<HttpTransfer::Owner> owner_;
};

}  // namespace engine

#pragma once
// What HttpClient asks of the backend that moves the bytes (libcurl natively, the browser's
// Fetch API on the web). The backend owns its transfers; HttpClient and HttpTransfer only start,
// cancel, poll and count them, so both backends keep one contract.

#include <cstddef>
#include <functional>
#include <memory>
#include <variant>

#include "engine/net/HttpClient.h"

namespace engine {

struct HttpTransfer::State {
    virtual ~State() = default;
    HttpHandlers handlers;
    bool cancelled = false;
    bool done = false;
    bool statusReported = false;
};

// How a transfer ended: a whole response, or an error.
using TransferEnd = std::variant<HttpResponse, HttpError>;

// Hands what a transfer learnt to its handlers in the contract's order: its status once (as soon
// as `knownStatus` is above 0), then, once `ended`, its completion or error. `end` runs first
// then: it forgets the transfer and says how it ended. A handler may cancel the transfer; nothing
// of it runs after that.
void deliverInOrder(HttpTransfer::State& s, int knownStatus, bool ended,
                    const std::function<TransferEnd()>& end);

struct HttpTransfer::Owner {
    explicit Owner(HttpClient::Options o) : options(std::move(o)) {}
    virtual ~Owner() = default;
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    // The backend of this build.
    static std::shared_ptr<Owner> make(HttpClient::Options options);

    virtual std::shared_ptr<State> start(const HttpRequest& request, HttpHandlers handlers) = 0;
    // Forgets a transfer that was cancelled: none of its handlers runs afterwards.
    virtual void remove(State& s) = 0;
    // Advances the transfers and delivers what happened, in start order.
    virtual void poll() = 0;
    virtual bool closeIdleConnections() = 0;
    virtual std::size_t size() const = 0;

    HttpClient::Options options;
};

}  // namespace engine

/*
 * Passes a client's calls on to the backend's owner and decides in deliverInOrder when a
 * transfer's handlers run. The client holds the owner by shared pointer, while transfer handles
 * and the application's callbacks hold weak ones, so neither prolongs its life. A transfer and its
 * handle share one state, whose `cancelled` and `done` flags stop later deliveries.
 */
#include "engine/net/HttpClient.h"

#include "engine/app/Application.h"
#include "engine/net/detail/Transfers.h"

namespace engine {

void deliverInOrder(HttpTransfer::State& s, int knownStatus, bool ended,
                    const std::function<TransferEnd()>& end) {
    if (s.cancelled || s.done) return;
    const auto reportStatus = [&](int code) {
        s.statusReported = true;
        if (s.handlers.onStatus) s.handlers.onStatus(HttpStatus{code, code >= 300 && code < 400});
    };
    if (knownStatus > 0 && !s.statusReported) {
        reportStatus(knownStatus);
        if (s.cancelled) return;
    }
    if (!ended) return;
    // Both backends remove the transfer in here, so completion and error handlers already find it
    // inactive and uncounted.
    TransferEnd outcome = end();
    auto* response = std::get_if<HttpResponse>(&outcome);
    // No status was known before the end: a response supplies its own and an error gives 0, so
    // onStatus still comes before the last handler.
    if (!s.statusReported) {
        reportStatus(response ? response->status : 0);
        if (s.cancelled) return;
    }
    if (response) {
        if (s.handlers.onComplete) s.handlers.onComplete(std::move(*response));
    } else if (s.handlers.onError) {
        s.handlers.onError(std::move(std::get<HttpError>(outcome)));
    }
}

HttpTransfer::HttpTransfer(std::weak_ptr<Owner> owner, std::shared_ptr<State> state)
    : owner_(std::move(owner)), state_(std::move(state)) {}

HttpTransfer::~HttpTransfer() {
    cancel();
}

void HttpTransfer::cancel() {
    if (state_->cancelled || state_->done) return;
    state_->cancelled = true;
    // The owner may have gone with its client; the flag alone then ends the transfer.
    if (auto owner = owner_.lock()) owner->remove(*state_);
}

bool HttpTransfer::active() const {
    return !state_->cancelled && !state_->done;
}

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : owner_(HttpTransfer::Owner::make(std::move(options))) {}

HttpClient::~HttpClient() = default;

void HttpClient::setOptions(Options options) {
    owner_->options = std::move(options);
}

const HttpClient::Options& HttpClient::options() const {
    return owner_->options;
}

std::unique_ptr<HttpTransfer> HttpClient::start(const HttpRequest& request, HttpHandlers handlers) {
    return std::make_unique<HttpTransfer>(owner_, owner_->start(request, std::move(handlers)));
}

void HttpClient::poll() {
    // Keeps the transfers alive even if a handler destroys this client.
    const auto owner = owner_;
    owner->poll();
}

void HttpClient::attach(Application& app) {
    // The application keeps these callbacks, so they hold the owner weakly: once the client is
    // gone they do nothing and report no work.
    app.addPoller([weak = std::weak_ptr<HttpTransfer::Owner>(owner_)] {
        if (const auto owner = weak.lock()) owner->poll();
    });
    // Stepped runs hold the clock while a transfer is under way.
    app.addBusyCheck([weak = std::weak_ptr<HttpTransfer::Owner>(owner_)] {
        const auto owner = weak.lock();
        return owner && owner->size() > 0;
    });
}

std::size_t HttpClient::activeTransfers() const {
    return owner_->size();
}

bool HttpClient::closeIdleConnections() {
    return owner_->closeIdleConnections();
}

}  // namespace engine

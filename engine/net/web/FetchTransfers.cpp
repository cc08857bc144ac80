// The browser backend of HttpClient: the Fetch API (emscripten_fetch, an XMLHttpRequest
// underneath). The browser calls back between turns of the main loop; what it reports is kept
// and handed to the handlers at the next poll(), so handlers run where they do natively.
//
// The browser follows redirects itself and says nothing of TLS: a redirect arrives as its final
// answer, and a failed handshake as an error of kind Io.

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <cstring>
#include <map>
#include <vector>

#include "engine/net/detail/Transfers.h"

namespace engine {

namespace {

struct FetchState final : HttpTransfer::State {
    std::uint64_t seq = 0;
    double startedMs = 0;
    long timeoutMs = 0;
    int headerStatus = 0;
    bool finished = false;
    bool failed = false;
    int status = 0;
    std::string body;
    std::string message;
    HttpError::Kind kind = HttpError::Kind::Io;
};

// Travels with one fetch through the browser. A fetch in flight is never closed early (closing
// does not stop the request underneath, which would then write into freed memory), so a
// cancelled transfer's fetch runs to its end and is closed there, its answer dropped.
struct Flight {
    std::weak_ptr<FetchState> state;
};

std::unique_ptr<Flight> reclaim(emscripten_fetch_t* f) {
    return std::unique_ptr<Flight>(static_cast<Flight*>(f->userData));
}

void onReadyState(emscripten_fetch_t* f) {
    auto* flight = static_cast<Flight*>(f->userData);
    if (f->readyState < 2) return;
    if (const auto s = flight->state.lock(); s && s->headerStatus == 0) s->headerStatus = f->status;
}

void finish(emscripten_fetch_t* f, bool answered) {
    const auto flight = reclaim(f);
    if (const auto s = flight->state.lock()) {
        s->finished = true;
        if (answered && f->status > 0) {
            s->status = f->status;
            if (f->data && f->numBytes > 0) s->body.assign(f->data, static_cast<std::size_t>(f->numBytes));
        } else {
            s->failed = true;
            const double elapsed = emscripten_get_now() - s->startedMs;
            s->kind = elapsed >= 0.95 * static_cast<double>(s->timeoutMs) ? HttpError::Kind::Timeout
                                                                          : HttpError::Kind::Io;
            s->message = s->kind == HttpError::Kind::Timeout ? "the request timed out"
                         : f->statusText[0] != '\0'          ? std::string(f->statusText)
                                                             : "the server could not be reached";
        }
    }
    emscripten_fetch_close(f);
}

void onSuccess(emscripten_fetch_t* f) {
    finish(f, true);
}

// Any answer outside 2xx also lands here: with a status it is still a whole response.
void onError(emscripten_fetch_t* f) {
    finish(f, f->readyState == 4 && f->status > 0);
}

bool usableUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

struct FetchOwner final : HttpTransfer::Owner {
    using Owner::Owner;
    using State = HttpTransfer::State;

    std::shared_ptr<State> start(const HttpRequest& request, HttpHandlers handlers) override {
        auto s = std::make_shared<FetchState>();
        s->seq = nextSeq++;
        s->handlers = std::move(handlers);
        s->startedMs = emscripten_get_now();
        s->timeoutMs = options.timeoutMs;
        transfers.emplace(s->seq, s);
        if (!usableUrl(request.url)) {
            s->finished = s->failed = true;
            s->message = "not an http or https address: " + request.url;
            return s;
        }
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, request.method == HttpRequest::Method::Post ? "POST" : "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
        attr.timeoutMSecs = static_cast<unsigned long>(options.timeoutMs);
        attr.onsuccess = onSuccess;
        attr.onerror = onError;
        attr.onreadystatechange = onReadyState;
        // The strings stay alive until the fetch is issued, which happens inside emscripten_fetch.
        const char* headers[] = {"Content-Type", request.contentType.c_str(), nullptr};
        if (request.method == HttpRequest::Method::Post) {
            attr.requestHeaders = headers;
            attr.requestData = request.body.data();
            attr.requestDataSize = request.body.size();
        }
        auto flight = std::make_unique<Flight>(Flight{s});
        attr.userData = flight.get();
        if (emscripten_fetch(&attr, request.url.c_str())) {
            flight.release();  // reclaimed by the fetch's last callback
        } else {
            s->finished = s->failed = true;
            s->message = "the browser refused the request";
        }
        return s;
    }

    void remove(State& state) override {
        auto& s = static_cast<FetchState&>(state);
        s.done = true;
        transfers.erase(s.seq);
    }

    void poll() override {
        // Handlers may start or cancel transfers: deliver from a snapshot, in start order.
        std::vector<std::shared_ptr<FetchState>> snapshot;
        snapshot.reserve(transfers.size());
        for (const auto& [seq, s] : transfers)
            snapshot.push_back(s);
        for (const auto& s : snapshot)
            deliver(*s);
    }

    void deliver(FetchState& s) {
        deliverInOrder(s, s.headerStatus, s.finished, [&]() -> TransferEnd {
            remove(s);
            if (s.failed) return HttpError{s.kind, std::move(s.message)};
            return HttpResponse{s.status, s.status >= 300 && s.status < 400, std::move(s.body)};
        });
    }

    // The browser keeps its own connections.
    bool closeIdleConnections() override { return transfers.empty(); }
    std::size_t size() const override { return transfers.size(); }

    std::map<std::uint64_t, std::shared_ptr<FetchState>> transfers;
    std::uint64_t nextSeq = 0;
};

}  // namespace

std::shared_ptr<HttpTransfer::Owner> HttpTransfer::Owner::make(HttpClient::Options options) {
    return std::make_shared<FetchOwner>(std::move(options));
}

}  // namespace engine

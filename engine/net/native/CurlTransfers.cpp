// The libcurl backend of HttpClient: a multi handle polled by the main loop, no thread.

#include <curl/curl.h>

#include <array>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/net/detail/Transfers.h"

namespace engine {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A throw inside call_once leaves the flag unset, so the next client tries the initialisation
// again.
void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not be initialised");
    });
}

// The default also takes in failures that never reached the network, such as a malformed URL or
// the CURLE_FAILED_INIT that start() records itself.
HttpError::Kind kindOf(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpError::Kind::Timeout;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return HttpError::Kind::Security;
        default:
            return HttpError::Kind::Io;
    }
}

// One transfer's state. The libcurl callbacks and poll() only record progress here; deliver()
// later turns it into handler calls. libcurl keeps raw pointers to this object, so it must stay at
// one address and outlive its time in the multi handle, which the owner's map ensures.
struct CurlState final : HttpTransfer::State {
    std::uint64_t seq = 0;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    std::string body;
    // libcurl writes its detailed message here during the transfer; an empty first character means
    // it gave none.
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
    int headerStatus = 0;
    bool statusSeen = false;
    bool finished = false;
    CURLcode result = CURLE_OK;
    bool inMulti = false;

    // Called once per header line, which has no terminating zero. With a 100 block followed by a
    // 200 block, the first blank line finds code 100 and is passed over; the second sets
    // headerStatus to 200, so the status can be delivered before the body is complete.
    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* s = static_cast<CurlState*>(user);
        const size_t n = size * count;
        const std::string_view line(data, n);
        // The blank line ends a header block; interim 1xx blocks are not the answer.
        if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(s->easy.get(), CURLINFO_RESPONSE_CODE, &code);
            if (code >= 200) {
                s->headerStatus = static_cast<int>(code);
                s->statusSeen = true;
            }
        }
        return n;
    }

    // A body may come in several pieces. Returning any other count than the one received would
    // make libcurl abort the transfer.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* s = static_cast<CurlState*>(user);
        s->body.append(data, size * count);
        return size * count;
    }
};

// Owns the multi handle and the running transfers. Keys only grow, so walking the map gives start
// order, and an entry stays until remove() takes it out.
struct CurlOwner final : HttpTransfer::Owner {
    using State = HttpTransfer::State;
    explicit CurlOwner(HttpClient::Options o) : Owner(std::move(o)) {
        initialiseCurlOnce();
        multi = curl_multi_init();
        if (!multi) throw std::runtime_error("libcurl multi handle could not be created");
    }
    ~CurlOwner() override {
        // Handles must leave the multi handle before its cleanup, and an HttpTransfer may still
        // hold its state afterwards, so each is marked cancelled.
        for (auto& [seq, s] : transfers) {
            s->cancelled = true;
            if (s->inMulti) curl_multi_remove_handle(multi, s->easy.get());
            s->inMulti = false;
        }
        transfers.clear();
        curl_multi_cleanup(multi);
    }

    std::shared_ptr<State> start(const HttpRequest& request, HttpHandlers handlers) override;
    // Reached from cancel() and from the end of a delivery. The erase drops the map's reference,
    // so the caller must hold its own while it still uses the state.
    void remove(State& state) override {
        auto& s = static_cast<CurlState&>(state);
        if (s.inMulti) curl_multi_remove_handle(multi, s.easy.get());
        s.inMulti = false;
        s.done = true;
        transfers.erase(s.seq);
    }
    void poll() override;
    void deliver(const std::shared_ptr<CurlState>& s);
    bool closeIdleConnections() override;
    std::size_t size() const override { return transfers.size(); }

    CURLM* multi = nullptr;
    std::map<std::uint64_t, std::shared_ptr<CurlState>> transfers;
    std::uint64_t nextSeq = 0;
};

std::shared_ptr<HttpTransfer::State> CurlOwner::start(const HttpRequest& request, HttpHandlers handlers) {
    auto s = std::make_shared<CurlState>();
    s->seq = nextSeq++;
    s->handlers = std::move(handlers);
    s->easy.reset(curl_easy_init());
    transfers.emplace(s->seq, s);
    // Failures in here are only recorded: the transfer is already in the map, and the next poll()
    // reports them, so no handler runs inside start().
    if (!s->easy) {
        s->finished = true;
        s->result = CURLE_FAILED_INIT;
        return s;
    }
    CURL* e = s->easy.get();
    CURLcode rc = CURLE_OK;
    // The first failure sticks and skips the later options. Values reach a variadic function with
    // their own type, hence the long literals below.
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(e, option, value);
    };
    set(CURLOPT_PRIVATE, static_cast<void*>(s.get()));
    set(CURLOPT_ERRORBUFFER, s->errorBuffer.data());
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) set(CURLOPT_CAINFO, options.caFile.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_TIMEOUT_MS, options.timeoutMs);
    set(CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    set(CURLOPT_HEADERFUNCTION, &CurlState::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(s.get()));
    set(CURLOPT_WRITEFUNCTION, &CurlState::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(s.get()));
    set(CURLOPT_USERAGENT, "nimbrel");
    // No "Expect: 100-continue" round trip before a body.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    if (request.method == HttpRequest::Method::Post && list)
        list = curl_slist_append(list, ("Content-Type: " + request.contentType).c_str());
    // libcurl does not copy the list, so the state keeps it for the whole transfer.
    s->headers.reset(list);
    if (!list && rc == CURLE_OK) rc = CURLE_OUT_OF_MEMORY;
    set(CURLOPT_HTTPHEADER, list);
    // The size goes first because COPYPOSTFIELDS copies that many bytes: a body containing zero
    // bytes is sent whole, and the request need not outlive this call.
    if (request.method == HttpRequest::Method::Post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (rc == CURLE_OK && curl_multi_add_handle(multi, e) != CURLM_OK) rc = CURLE_FAILED_INIT;
    if (rc != CURLE_OK) {
        s->finished = true;
        s->result = rc;
    } else {
        s->inMulti = true;
    }
    return s;
}

bool CurlOwner::closeIdleConnections() {
    // The connection cache belongs to the multi handle: replacing the handle closes it.
    if (!transfers.empty()) return false;
    // The new handle is made first, so a failure leaves the old one in use.
    CURLM* fresh = curl_multi_init();
    if (!fresh) return false;
    curl_multi_cleanup(multi);
    multi = fresh;
    return true;
}

void CurlOwner::poll() {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        char* priv = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &priv);
        // The raw pointer is valid because the map still owns the state. The result is copied out
        // now, as the message does not survive the handle's removal from the multi handle.
        auto* s = reinterpret_cast<CurlState*>(priv);
        s->finished = true;
        s->result = m->data.result;
    }
    // Handlers may start or cancel transfers: deliver from a snapshot, in start order.
    std::vector<std::shared_ptr<CurlState>> snapshot;
    snapshot.reserve(transfers.size());
    for (const auto& [seq, s] : transfers)
        snapshot.push_back(s);
    // A transfer cancelled by an earlier handler is skipped by deliverInOrder; one started by a
    // handler is not in the snapshot and waits for the next poll().
    for (const auto& s : snapshot)
        deliver(s);
}

void CurlOwner::deliver(const std::shared_ptr<CurlState>& s) {
    deliverInOrder(*s, s->statusSeen ? s->headerStatus : 0, s->finished, [&]() -> TransferEnd {
        long code = 0;
        if (s->easy) curl_easy_getinfo(s->easy.get(), CURLINFO_RESPONSE_CODE, &code);
        remove(*s);
        // An HTTP error status is no libcurl failure here: a 404 completes as a response, while a
        // connection lost halfway through the body becomes an error.
        if (s->result == CURLE_OK) {
            const int status = static_cast<int>(code);
            return HttpResponse{status, status >= 300 && status < 400, std::move(s->body)};
        }
        std::string message = curl_easy_strerror(s->result);
        if (s->errorBuffer[0] != '\0') message += std::string(": ") + s->errorBuffer.data();
        return HttpError{kindOf(s->result), std::move(message)};
    });
}

}  // namespace

std::shared_ptr<HttpTransfer::Owner> HttpTransfer::Owner::make(HttpClient::Options options) {
    return std::make_shared<CurlOwner>(std::move(options));
}

}  // namespace engine

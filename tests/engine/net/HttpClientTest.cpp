/*
 * These tests run HttpClient against a scripted loopback server and check what each transfer
 * reports and in what order. A test starts a request with the handlers of a Recorder, calls
 * pollUntil, which drives the client by calling poll, and then compares the recorded events with
 * the server's own list of requests. Statuses such as 503 or 302 end as completions, while
 * timeouts and transport failures end as a zero status followed by an error. The last test leaves
 * the polling to an Application's frames instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/Application.h"
#include "engine/net/HttpClient.h"
#include "net/ScriptedHttpServer.h"

namespace engine {
namespace {

using testing_http::ScriptedHttpServer;
using Reply = ScriptedHttpServer::Reply;

// What one transfer reported, in order.
struct Recorder {
    std::vector<std::string> events;
    std::optional<HttpStatus> status;
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    // Filled in by onStatus alone, which is enough to compare the reporting thread with the
    // polling one.
    std::thread::id thread;

    // The lambdas capture this, so the Recorder must stay where it is and outlive the transfer.
    // The tests declare it before the transfer, so that the transfer is destroyed first.
    HttpHandlers handlers() {
        HttpHandlers h;
        h.onStatus = [this](const HttpStatus& s) {
            events.push_back("status");
            status = s;
            thread = std::this_thread::get_id();
        };
        h.onComplete = [this](const HttpResponse& r) {
            events.push_back("complete");
            response = r;
        };
        h.onError = [this](const HttpError& e) {
            events.push_back("error");
            error = e;
        };
        return h;
    }
    // A status alone does not count as finished, because a completion or an error is still to come
    // after it.
    bool finished() const { return response || error; }
};

// Both limits get the same value, so whichever phase stalls, the transfer gives up after about
// that time.
HttpClient::Options options(long timeoutMs) {
    HttpClient::Options o;
    o.timeoutMs = timeoutMs;
    o.connectTimeoutMs = timeoutMs;
    return o;
}

// Polls until `done` holds, for at most a few seconds of real time.
template <class Done>
bool pollUntil(HttpClient& http, Done done) {
    // Ten seconds is well above the 300 ms and 5000 ms limits used in this suite, so a transfer's
    // own timeout is reported before the test stops waiting. The steady clock keeps the deadline
    // unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // The condition is tested before the deadline, so a result delivered by the last poll
        // still counts.
        if (std::chrono::steady_clock::now() > deadline) return false;
        http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(HttpClient, GetReportsStatusThenCompletionOnThePollingThread) {
    ScriptedHttpServer server([](const auto&) { return Reply::with(200, "<ok/>"); });
    HttpClient http;
    Recorder rec;
    auto transfer = http.start(HttpRequest::get(server.url("/api/x?ID=1&Data=a%2Bb")), rec.handlers());
    // Nothing has polled yet, so even a reply that has already arrived must not have been
    // reported.
    EXPECT_TRUE(rec.events.empty()) << "handlers never run from start()";
    ASSERT_TRUE(pollUntil(http, [&] { return rec.finished(); }));

    EXPECT_EQ(rec.events, (std::vector<std::string>{"status", "complete"}));
    EXPECT_EQ(rec.thread, std::this_thread::get_id());
    EXPECT_EQ(rec.status->code, 200);
    EXPECT_FALSE(rec.status->redirected);
    EXPECT_EQ(rec.response->status, 200);
    EXPECT_EQ(rec.response->body, "<ok/>");
    EXPECT_FALSE(transfer->active());
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "GET");
    EXPECT_EQ(got[0].path, "/api/x");
    // The query is compared in its raw form: %2B must reach the server still escaped, neither
    // decoded to a plus sign nor escaped twice.
    EXPECT_EQ(got[0].query, "ID=1&Data=a%2Bb");
}

TEST(HttpClient, PostSendsTheBodyWithItsContentType) {
    ScriptedHttpServer server([](const auto&) { return Reply::with(201, "made"); });
    HttpClient http;
    Recorder rec;
    auto transfer = http.start(HttpRequest::post(server.url("/p"), "a=1&b=%2B"), rec.handlers());
    ASSERT_TRUE(pollUntil(http, [&] { return rec.finished(); }));
    EXPECT_EQ(rec.response->status, 201);
    const auto got = server.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].body, "a=1&b=%2B");
    EXPECT_EQ(got[0].contentType, "application/x-www-form-urlencoded");
}

// A 503 is still an answer: it goes through onComplete with its body, and callers have to look at
// the status themselves.
TEST(HttpClient, ErrorStatusesCompleteWithTheirBody) {
    ScriptedHttpServer server([](const auto&) { return Reply::with(503, "busy"); });
    HttpClient http;
    Recorder rec;
    auto transfer = http.start(HttpRequest::get(server.url("/")), rec.handlers());
    ASSERT_TRUE(pollUntil(http, [&] { return rec.finished(); }));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"status", "complete"}));
    EXPECT_EQ(rec.status->code, 503);
    EXPECT_EQ(rec.response->body, "busy");
}

TEST(HttpClient, RedirectsAreReportedAndNotFollowed) {
    ScriptedHttpServer server([](const ScriptedHttpServer::Received& r) {
        if (r.path == "/elsewhere") return Reply::with(200, "followed");
        return Reply::redirect("/elsewhere");
    });
    HttpClient http;
    Recorder rec;
    auto transfer = http.start(HttpRequest::get(server.url("/start")), rec.handlers());
    ASSERT_TRUE(pollUntil(http, [&] { return rec.finished(); }));
    ASSERT_TRUE(rec.response);
    EXPECT_EQ(rec.status->code, 302);
    EXPECT_TRUE(rec.status->redirected);
    EXPECT_TRUE(rec.response->redirected);
    // The body comes from Reply::redirect; had the client followed the Location, it would be
    // "followed". The single recorded request confirms that no second one was sent.
    EXPECT_EQ(rec.response->body, "moved");
    EXPECT_EQ(server.received().size(), 1u);
}

TEST(HttpClient, AServerThatNeverAnswersEndsInATimeout) {
    ScriptedHttpServer server([](const auto&) { return Reply::never(); });
    // The server holds this request until it is destroyed, so only the client's 300 ms limit can
    // end the transfer.
    HttpClient http(options(300));
    Recorder rec;
    auto transfer = http.start(HttpRequest::get(server.url("/")), rec.handlers());
    ASSERT_TRUE(pollUntil(http, [&] { return rec.finished(); }));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"status", "error"}));
    // No status line ever arrived, yet onStatus still runs before onError, with code 0.
    EXPECT_EQ(rec.status->code, 0);
    EXPECT_EQ(rec.error->kind, HttpError::Kind::Timeout);
    EXPECT_FALSE(rec.error->message.empty());
}

TEST(HttpClient, TransportFailuresAreErrorsWithAZeroStatus) {
    // The inner scope yields a port with no listener: the system assigns a free one, and the
    // server's destructor closes it before the number is used.
    int closedPort = 0;
    {
        ScriptedHttpServer gone([](const auto&) { return Reply::with(200, ""); });
        closedPort = gone.port();
    }
    struct Case {
        std::string url;
        HttpError::Kind kind;
    };
    // Plain HTTP answering a TLS handshake cannot pass as a secure connection.
    ScriptedHttpServer plain([](const auto&) { return Reply::with(200, "plain"); });
    // The https case reaches a live server that answers in plain text, so the connection succeeds
    // and the handshake fails, which gives Security and not Io. The ftp and file cases expect
    // errors as well, so neither scheme may deliver content.
    const std::vector<Case> cases = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", HttpError::Kind::Io},
        {"https://127.0.0.1:" + std::to_string(plain.port()) + "/", HttpError::Kind::Security},
        {"ftp://127.0.0.1:" + std::to_string(plain.port()) + "/", HttpError::Kind::Io},
        {"file:///etc/hostname", HttpError::Kind::Io},
        {"not a url", HttpError::Kind::Io},
    };
    // One client serves all the cases in turn, so a failed transfer must also leave it usable for
    // the next one.
    HttpClient http(options(5000));
    for (const Case& c : cases) {
        Recorder rec;
        auto transfer = http.start(HttpRequest::get(c.url), rec.handlers());
        ASSERT_TRUE(pollUntil(http, [&] { return rec.finished(); })) << c.url;
        EXPECT_EQ(rec.events, (std::vector<std::string>{"status", "error"})) << c.url;
        EXPECT_EQ(rec.status->code, 0) << c.url;
        EXPECT_EQ(rec.error->kind, c.kind) << c.url << ": " << rec.error->message;
    }
}

TEST(HttpClient, ACancelledTransferReportsNothing) {
    // The first handle is dropped before any poll. The second transfer gives the test something to
    // wait for: once it has finished, the client has been polled long enough for an ordinary
    // reply, and the dropped one must have stayed silent and left the active count.
    ScriptedHttpServer server([](const auto&) { return Reply::with(200, "late"); });
    HttpClient http;
    Recorder cancelled, kept;
    auto first = http.start(HttpRequest::get(server.url("/a")), cancelled.handlers());
    auto second = http.start(HttpRequest::get(server.url("/b")), kept.handlers());
    first.reset();
    ASSERT_TRUE(pollUntil(http, [&] { return kept.finished(); }));
    EXPECT_TRUE(cancelled.events.empty());
    EXPECT_EQ(http.activeTransfers(), 0u);
}

TEST(HttpClient, HandlersMayStartAndDropTransfers) {
    ScriptedHttpServer server([](const ScriptedHttpServer::Received& r) { return Reply::with(200, r.path); });
    HttpClient http;
    std::vector<std::string> bodies;
    std::unique_ptr<HttpTransfer> current;
    // The lambda refers to chain itself and to current by reference, so both must live until the
    // last reply is handled.
    std::function<void(int)> chain = [&](int n) {
        HttpHandlers h;
        // The number is captured by value because the parameter is gone by the time the reply
        // arrives. The body is stored first and nothing is touched after the nested call, since
        // that call destroys the transfer whose handler is running. Starting with 1, the handlers
        // request /2 and /3, and the third starts nothing.
        h.onComplete = [&, n](const HttpResponse& r) {
            bodies.push_back(r.body);
            // Replaces (and so destroys) the transfer reporting now.
            if (n < 3) chain(n + 1);
        };
        current = http.start(HttpRequest::get(server.url("/" + std::to_string(n))), std::move(h));
    };
    chain(1);
    ASSERT_TRUE(pollUntil(http, [&] { return bodies.size() == 3; }));
    EXPECT_EQ(bodies, (std::vector<std::string>{"/1", "/2", "/3"}));
}

TEST(HttpClient, IdleConnectionsCloseOnlyWhileNothingRuns) {
    ScriptedHttpServer server([](const auto&) { return Reply::with(200, "ok"); });
    HttpClient http;
    Recorder first, second;
    auto transfer = http.start(HttpRequest::get(server.url("/1")), first.handlers());
    // The transfer counts as running from start() on, before the first poll.
    EXPECT_FALSE(http.closeIdleConnections()) << "a transfer is running";
    ASSERT_TRUE(pollUntil(http, [&] { return first.finished(); }));
    // The finished transfer's handle is still held here, so holding a handle does not keep the
    // client busy. The request that follows shows that the client can connect again afterwards.
    EXPECT_TRUE(http.closeIdleConnections());
    auto next = http.start(HttpRequest::get(server.url("/2")), second.handlers());
    ASSERT_TRUE(pollUntil(http, [&] { return second.finished(); }));
    EXPECT_EQ(second.response->body, "ok");
}

TEST(HttpClient, AttachedClientsArePolledByTheMainLoop) {
    ScriptedHttpServer server([](const auto&) { return Reply::with(200, "looped"); });
    Application app(std::make_unique<HeadlessPlatform>(std::make_unique<NullRenderer>()), 1, 0);
    HttpClient http;
    http.attach(app);
    Recorder rec;
    auto transfer = http.start(HttpRequest::get(server.url("/")), rec.handlers());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The client is not polled directly here: only stepFrame can move the transfer on, which
    // proves that attach connected the two.
    while (!rec.finished() && std::chrono::steady_clock::now() < deadline) {
        app.stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(rec.response);
    EXPECT_EQ(rec.response->body, "looped");
}

}  // namespace
}  // namespace engine

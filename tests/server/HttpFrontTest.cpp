// The HTTP front over real connections: slow, endless and oversized requests are cut off or get
// the uniform failure without holding up anyone else; open connections are capped; logins past
// their queue are answered at once.

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "RawConnection.h"
#include "TestServer.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;

const std::string kCall = "/lumora/TRUNK/api/game_log";

std::string statusRequest() {
    return "GET /lumora/TRUNK/api/game_status HTTP/1.1\r\nHost: x\r\n\r\n";
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The answer a refused request gets: one uniform failure, then the connection closes.
void expectOneUniformAnswerThenClose(RawConnection& c, const std::string& what) {
    // Reading on until the close collects whatever the server sends, so a second answer on the
    // same connection would show up in the count of status lines below.
    const std::string reply = c.readUntilClosed(5s);
    // The failure travels in the body; the HTTP status is 200 even for a refused request.
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << what << ": " << reply.substr(0, 60);
    EXPECT_EQ(count(reply, "HTTP/1.1 "), 1u) << what;
    EXPECT_NE(reply.find(nimbrel::server::uniformFailureBody()), std::string::npos) << what;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << what;
    EXPECT_TRUE(c.closedWithin(1s)) << what;
}

TEST(HttpFront, ASlowRequestIsCutOffAtItsDeadlineWhileOthersAreAnswered) {
    auto settings = testSettings();
    settings.requestDeadline = 1s;
    TestServer server(settings);
    Client client(server.port(), TestServer::kGameId, server.key());
    RawConnection slow(server.port());
    ASSERT_TRUE(slow.send("POST " + kCall + " HTTP/1.1\r\nHost: x\r\nX-Slow: "));
    // A byte every 100 ms: the request never completes, and its deadline ends it.
    bool cut = false;
    // At most 50 rounds of 100 ms, 5 s against a deadline of 1 s. The other client's call in round
    // 3 comes about 300 ms in, while the slow request is still open.
    for (int i = 0; i < 50 && !cut; ++i) {
        if (i == 3) {
            EXPECT_EQ(client.call("game_status", Verb::Get).code, 200);
        }
        // closedWithin also sets the pace between two bytes; a send that fails counts as cut off
        // too.
        cut = !slow.send("a") || slow.closedWithin(100ms);
    }
    EXPECT_TRUE(cut) << "a request sent a byte at a time was still open after 5 s";
    EXPECT_EQ(client.call("game_status", Verb::Get).code, 200);
}

TEST(HttpFront, OversizedHeadersGetTheUniformFailure) {
    TestServer server;
    const auto& s = server.settings();
    std::string manyFields, longField;
    // The <= makes one field more than maxHeaderFields, besides Host.
    for (std::size_t i = 0; i <= s.maxHeaderFields; ++i)
        manyFields += "X-F" + std::to_string(i) + ": 1\r\n";
    longField = "X-Long: " + std::string(s.maxHeaderBytes, 'a') + "\r\n";
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        {"too many fields",
         "GET /lumora/TRUNK/api/game_status HTTP/1.1\r\nHost: x\r\n" + manyFields + "\r\n"},
        {"a field over the cap",
         "GET /lumora/TRUNK/api/game_status HTTP/1.1\r\nHost: x\r\n" + longField + "\r\n"},
        {"a target over the cap",
         "GET /lumora/TRUNK/api/game_status?ID=" + std::string(s.maxHeaderBytes, '1') + " HTTP/1.1\r\n\r\n"},
        {"not HTTP", "HELLO\r\n\r\n"},
    };
    for (const auto& c : cases) {
        RawConnection connection(server.port());
        // The result of send is not checked, since the server may refuse and close before it has
        // read everything; the answer is what counts.
        connection.send(c.request);
        expectOneUniformAnswerThenClose(connection, c.what);
    }
    // Headers that never end are refused once past the cap, however much more the client sends.
    RawConnection endless(server.port());
    endless.send("GET /lumora/TRUNK/api/game_status HTTP/1.1\r\nHost: x\r\n");
    std::string reply;
    // At most about 11 MB of fields, ended early by a failed send or by an answer. Looking for the
    // answer only every 100 fields keeps the 10 ms wait from slowing each send.
    for (int i = 0; i < 100000 && reply.empty(); ++i) {
        if (!endless.send("X-More-" + std::to_string(i) + ": " + std::string(100, 'b') + "\r\n")) break;
        if (i % 100 == 0) reply = endless.read(10ms, 1);
    }
    reply += endless.readUntilClosed(5s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply.substr(0, 60);
    EXPECT_NE(reply.find(nimbrel::server::uniformFailureBody()), std::string::npos);
    EXPECT_EQ(Client(server.port(), TestServer::kGameId, server.key()).call("game_status", Verb::Get).code,
              200);
}

TEST(HttpFront, ABodyOverTheLimitGetsOneAnswerAndTheConnectionCloses) {
    TestServer server;
    const std::size_t limit = server.settings().maxRequestBytes;
    const std::string chunk(64 * 1024, 'A');
    std::string chunked;
    // 10000 is hexadecimal for 65536, the size of chunk. The loop stops at the first multiple of
    // that size above the limit: with a limit of 65536 it would write two chunks, 131072 bytes.
    for (std::size_t sent = 0; sent <= limit; sent += chunk.size())
        chunked += "10000\r\n" + chunk + "\r\n";
    // The closing chunk completes the body, so the request placed after it starts exactly where a
    // server that read on would look for one.
    chunked += "0\r\n\r\n";
    const std::string head =
        "POST " + kCall + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    // The last case sends no body at all, so its answer has to come from the Content-Length alone.
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        // The request after the refused one must not be answered: its bytes are never parsed.
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked + statusRequest()},
        {"with a length", head + "Content-Length: " + std::to_string(limit + 1) + "\r\n\r\n" +
                              std::string(limit + 1, 'A') + statusRequest()},
        {"announced only", head + "Content-Length: " + std::to_string(limit + 1) + "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        RawConnection connection(server.port());
        connection.send(c.request);
        expectOneUniformAnswerThenClose(connection, c.what);
    }
}

TEST(HttpFront, AnExpectContinueRequestIsAnsweredLikeAnyOther) {
    TestServer server;
    RawConnection c(server.port());
    const std::string body = "ID=18&Data=x";
    // Only the headers go out at first; the body is held back until the interim answer has been
    // read, as a client using Expect does.
    c.send("POST " + kCall + " HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Type: " +
           "application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n");
    const std::string go = c.read(5s, 20);
    EXPECT_EQ(go.rfind("HTTP/1.1 100 Continue\r\n", 0), 0u) << go;
    c.send(body);
    const std::string reply = c.read(5s, 200);
    EXPECT_NE(reply.find(nimbrel::server::uniformFailureBody()), std::string::npos) << reply;
}

TEST(HttpFront, OpenConnectionsAreCappedPerAddressAndInAll) {
    // Each case sets one cap to 3 and the other to 100, so the fourth connection can only run into
    // the cap being tested.
    const struct {
        const char* what;
        std::size_t perAddress;
        std::size_t inAll;
    } cases[] = {{"per address", 3, 100}, {"in all", 100, 3}};
    for (const auto& c : cases) {
        auto settings = testSettings();
        // Idle connections must outlast the test, or the server would close them itself and free
        // their places.
        settings.keepAlive = 30s;
        settings.maxConnectionsPerAddress = c.perAddress;
        settings.maxConnections = c.inAll;
        TestServer server(settings);
        std::vector<std::unique_ptr<RawConnection>> open;
        for (int i = 0; i < 3; ++i) {
            open.push_back(std::make_unique<RawConnection>(server.port()));
            EXPECT_FALSE(open.back()->closedWithin(50ms)) << c.what;
        }
        RawConnection onePast(server.port());
        EXPECT_TRUE(onePast.closedWithin(2s)) << c.what;
        // The open ones still work, and a place given back can be taken again.
        open[0]->send(statusRequest());
        EXPECT_NE(open[0]->read(5s, 100).find("HTTP/1.1 200 OK"), std::string::npos) << c.what;
        open.pop_back();
        int answered = 0;
        // The server can free the place only once it notices the close, so the first tries may
        // still be refused. Each try uses a new connection, which is closed at the end of its
        // round.
        for (int attempt = 0; attempt < 50 && answered == 0; ++attempt) {
            RawConnection again(server.port());
            again.send(statusRequest());
            if (again.read(200ms, 100).find("HTTP/1.1 200 OK") != std::string::npos) ++answered;
        }
        EXPECT_EQ(answered, 1) << c.what;
    }
}

TEST(HttpFront, LoginsPastTheirQueueGetTheUniformFailureAndRecordsGoOn) {
    auto settings = testSettings();
    settings.hashOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;  // slow enough for logins to queue
    settings.hashMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // One login at work and one waiting: of eight started together, those that find both places
    // taken are answered at once.
    settings.loginThreads = 1;
    settings.maxWaitingLogins = 1;
    TestServer server(settings);
    server.addUser("ada", "pw");
    constexpr int kLogins = 8;
    std::vector<std::future<Reply>> logins;
    // launch::async gives each login its own thread; deferred ones would run one after another in
    // get() and never fill the queue.
    for (int i = 0; i < kLogins; ++i)
        logins.push_back(std::async(std::launch::async, [&server] {
            Client c(server.port(), TestServer::kGameId, server.key());
            return c.logIn("ada", "pw");
        }));
    // Other calls do not wait behind the logins.
    EXPECT_EQ(Client(server.port(), TestServer::kGameId, server.key()).call("game_status", Verb::Get).code,
              200);
    int ok = 0, busy = 0;
    for (auto& f : logins) {
        const Reply r = f.get();
        if (r.code == 200) ++ok;
        if (r.body == nimbrel::server::uniformFailureBody()) ++busy;
    }
    // How many succeed depends on timing, as a place may come free before the last login arrives,
    // so only one of each kind is required. The sum shows that no login got any other answer.
    EXPECT_GE(ok, 1);
    EXPECT_GE(busy, 1);
    EXPECT_EQ(ok + busy, kLogins);
}

}  // namespace

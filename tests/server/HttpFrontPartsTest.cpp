// The HTTP front's parts that hold no socket: routes, connection caps, the once-a-minute limit
// log and the worker pools.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "server/ConnectionLimits.h"
#include "server/HttpFields.h"
#include "server/HttpRoutes.h"
#include "server/LimitLog.h"
#include "server/WorkerPool.h"

namespace {

using namespace nimbrel::server;
using Kind = HttpRoute::Kind;

// Paths under /lumora are not left to the web files: /lumora/index.html is NotFound even with web
// on, while /lumoras, which only begins with the same letters, goes to Web. The call name is
// judged after percent-decoding, so game%5Fstatus gives game_status; an empty name, a hyphen, a
// second segment or 33 letters give NotFound.
TEST(HttpRoutes, ResearchCallsWebFilesAndNothing) {
    const struct {
        const char* method;
        const char* target;
        bool web;
        Kind kind;
        const char* call;
        const char* query;
    } cases[] = {
        {"POST", "/lumora/TRUNK/api/game_log", false, Kind::Research, "game_log", ""},
        {"GET", "/lumora/TRUNK/api/game_status?ID=18&Data=x", true, Kind::Research, "game_status",
         "ID=18&Data=x"},
        {"GET", "/lumora/TRUNK/api/game%5Fstatus?a", false, Kind::Research, "game_status", "a"},
        {"PUT", "/lumora/TRUNK/api/game_log", true, Kind::NotFound, "", ""},
        {"GET", "/lumora/TRUNK/api/", true, Kind::NotFound, "", ""},
        {"GET", "/lumora/TRUNK/api/game-log", true, Kind::NotFound, "", ""},
        {"GET", "/lumora/TRUNK/api/a/b", true, Kind::NotFound, "", ""},
        {"GET", "/lumora/TRUNK/api/abcdefghijklmnopqrstuvwxyzabcdefg", true, Kind::NotFound, "", ""},
        {"GET", "/lumora", true, Kind::NotFound, "", ""},
        {"GET", "/lumora/index.html", true, Kind::NotFound, "", ""},
        {"GET", "/lumoras", true, Kind::Web, "", ""},
        {"GET", "/", true, Kind::Web, "", ""},
        {"GET", "/", false, Kind::NotFound, "", ""},
        {"GET", "/%", true, Kind::Web, "", ""},  // the web files refuse it themselves
    };
    for (const auto& c : cases) {
        const HttpRoute r = routeOf(c.method, c.target, c.web);
        EXPECT_EQ(r.kind, c.kind) << c.method << " " << c.target;
        EXPECT_EQ(r.call, c.call) << c.target;
        EXPECT_EQ(r.query, c.query) << c.target;
    }
    EXPECT_TRUE(isLoginCall(routeOf("POST", "/lumora/TRUNK/api/login", false), "POST"));
    EXPECT_FALSE(isLoginCall(routeOf("GET", "/lumora/TRUNK/api/login", false), "GET"));
    EXPECT_FALSE(isLoginCall(routeOf("POST", "/lumora/TRUNK/api/game_log", false), "POST"));
}

// Only the last entry of the header counts, since a proxy appends the address it saw and whatever
// stands before it came from the client. When that entry is no address, or is empty after a
// trailing comma, the result falls back to the peer and not to an earlier entry.
TEST(ClientAddress, ForwardedForCountsOnlyFromATrustedProxy) {
    const std::vector<std::string> trusted = {"127.0.0.1", "::1"};
    const struct {
        const char* peer;
        const char* forwardedFor;
        const char* expected;
    } cases[] = {
        {"127.0.0.1", "", "127.0.0.1"},                             // no header: the proxy itself
        {"127.0.0.1", "203.0.113.9", "203.0.113.9"},                // the player the proxy saw
        {"::1", "2001:db8::7", "2001:db8::7"},                      // IPv6 both ways
        {"127.0.0.1", "198.51.100.1, 203.0.113.9", "203.0.113.9"},  // what the player claimed is ignored
        {"127.0.0.1", " 203.0.113.9 ", "203.0.113.9"},
        {"127.0.0.1", "203.0.113.9, not-an-address", "127.0.0.1"},
        {"127.0.0.1", "203.0.113.9,", "127.0.0.1"},
        {"192.0.2.5", "203.0.113.9", "192.0.2.5"},  // a peer that is no trusted proxy cannot name another
    };
    for (const auto& c : cases)
        EXPECT_EQ(nimbrel::server::clientAddress(c.peer, c.forwardedFor, trusted), c.expected)
            << c.peer << " / " << c.forwardedFor;
    EXPECT_EQ(nimbrel::server::clientAddress("127.0.0.1", "203.0.113.9", {}), "127.0.0.1");
}

TEST(ConnectionLimits, CapsPerAddressAndInAllAndGivesPlacesBack) {
    // Three places in all, two for each address. The refused a3 must take no place, or b1 would
    // not get the third one; b2 is then only the second from its address, so it is the total that
    // refuses it.
    ConnectionLimits limits(3, 2);
    auto a1 = limits.admit("a");
    auto a2 = limits.admit("a");
    auto a3 = limits.admit("a");
    ASSERT_TRUE(a1.slot && a2.slot);
    EXPECT_FALSE(a3.slot);
    EXPECT_EQ(a3.refusal, ConnectionLimits::Refusal::TooManyFromAddress);
    auto b1 = limits.admit("b");
    auto b2 = limits.admit("b");
    ASSERT_TRUE(b1.slot);
    EXPECT_FALSE(b2.slot);
    EXPECT_EQ(b2.refusal, ConnectionLimits::Refusal::TooManyInAll);
    a1.slot.reset();
    EXPECT_EQ(limits.openFrom("a"), 1u);
    EXPECT_TRUE(limits.admit("b").slot);  // taken and given back at once
    {
        // The place now belongs to moved, yet b1.slot still holds the emptied object. Were its
        // destruction to give a place back as well, one admission would be counted down twice.
        auto moved = std::move(*b1.slot);
        b1.slot.reset();  // a moved-from slot gives nothing back
        EXPECT_EQ(limits.openFrom("b"), 1u);
    }
    EXPECT_EQ(limits.openFrom("b"), 0u);
    EXPECT_EQ(limits.open(), 1u);
}

TEST(LimitLog, OneLinePerAddressAndMinuteWithTheCountOfTheRest) {
    std::vector<std::string> lines;
    LimitLog log([&](std::string_view line) { lines.emplace_back(line); });
    const auto t0 = LimitLog::Clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 1000; ++i)
        log.report("10.0.0.1", "too slow", t0 + std::chrono::milliseconds(i));
    log.report("10.0.0.2", "too large", t0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "limit: 10.0.0.1: too slow");
    EXPECT_EQ(lines[1], "limit: 10.0.0.2: too large");
    // 61 s after the line at t0 the minute is over. Of the 1000 reports the first was written and
    // the other 999 were only counted, which is the number this line carries.
    log.report("10.0.0.1", "too slow", t0 + std::chrono::seconds(61));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "limit: 10.0.0.1: too slow (and 999 more from that address since its last line)");
    // An address not seen before gets its line at once, so lines.back() is this one; a line break
    // let through would make one report look like two.
    log.report("bad\naddress", "x", t0);
    EXPECT_EQ(lines.back().find('\n'), std::string::npos);
}

TEST(WorkerPool, RefusesPastItsWaitingCapAndRunsOrDropsTheRestOnShutDown) {
    for (const auto waiting : {WorkerPool::Waiting::Run, WorkerPool::Waiting::Drop}) {
        WorkerPool pool("test-pool", 1, 2);
        std::promise<void> release;
        std::shared_future<void> gate = release.get_future().share();
        std::atomic<int> ran{0};
        std::promise<void> started;
        ASSERT_TRUE(pool.tryPost([&, gate] {
            started.set_value();
            gate.wait();
            ++ran;
        }));
        // Until the worker has taken the first job, that job could still count as waiting, and one
        // of the next two posts would be refused.
        started.get_future().wait();
        // The waiting jobs hold a token, so the test sees when they are dropped.
        auto token = std::make_shared<int>(0);
        EXPECT_TRUE(pool.tryPost([&, token] { ++ran; }));
        EXPECT_TRUE(pool.tryPost([&, token] { ++ran; }));
        EXPECT_FALSE(pool.tryPost([&] { ++ran; }));  // two wait already
        // shutDown returns only after the running job has ended, and that job waits for the gate
        // this thread opens below, so calling it here directly would block for good.
        std::thread stopper([&] { pool.shutDown(waiting); });
        // When dropping, the gate stays shut until only the test's own token is left; opened
        // earlier, the worker could take a waiting job before it is dropped, and ran would exceed
        // 1.
        if (waiting == WorkerPool::Waiting::Drop)
            while (token.use_count() > 1)
                std::this_thread::yield();
        release.set_value();
        stopper.join();
        EXPECT_FALSE(pool.tryPost([] {}));
        EXPECT_EQ(ran, waiting == WorkerPool::Waiting::Run ? 3 : 1);
    }
}

TEST(WorkerPool, StartsThreadsAsWorkArrivesUpToItsSize) {
    WorkerPool pool("test-pool", 4);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<int> running{0};
    // The gate is captured by value because a worker may still be inside gate.wait() when the
    // local variables, declared after the pool and so destroyed before it, are gone. For the same
    // reason a job touches nothing local after the wait.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pool.tryPost([&, gate] {
            ++running;
            gate.wait();
        }));
    while (running < 4)  // four jobs at once need four threads
        std::this_thread::yield();
    release.set_value();
}

}  // namespace

// The load generator against a real research server in this process: it logs in with the real
// protocol, its records are acknowledged and stored once each, and a player whose server cannot be
// reached keeps sending the same record until it can.

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include "Crowd.h"
#include "CrowdFigures.h"
#include "StoredRecords.h"
#include "Waiting.h"
#include "tests/server/TestServer.h"

namespace {

using namespace ingest;
using namespace std::chrono_literals;
using testing_support::TestServer;

std::shared_ptr<const GameProtocol> protocolOf(const TestServer& server) {
    return std::make_shared<const GameProtocol>(TestServer::kGameId, server.key());
}

// A loopback port nothing listens on (the system handed it out, and it was closed again).
std::uint16_t deadPort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::address_v4::loopback(), 0});
    return a.local_endpoint().port();
}

TEST(Logins, AcceptedRefusedAndTheUniformFailureAreTold) {
    TestServer server;
    server.addUser("player0", "pw");
    const ServerAddress address(server.port());
    const auto logins = logInAll(protocolOf(server), address, {{"player0", "pw"}, {"player0", "wrong"}}, 2,
                                 Clock::now() + 20s);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].result, LoginResult::Accepted);
    EXPECT_EQ(logins[0].apiKey.size(), 64u);
    EXPECT_EQ(logins[1].result, LoginResult::Refused);

    // A game the server does not know gets the uniform failure.
    const auto unknown = std::make_shared<const GameProtocol>(TestServer::kGameId + 1, server.key());
    const auto busy = logInAll(unknown, address, {{"player0", "pw"}}, 1, Clock::now() + 20s);
    EXPECT_EQ(busy[0].result, LoginResult::Busy);
}

TEST(Crowd, EveryRecordIsAcknowledgedAndStoredOnce) {
    TestServer server;
    server.addUser("player0", "pw");
    server.addUser("player1", "pw");
    const ServerAddress address(server.port());
    const auto protocol = protocolOf(server);
    // The third player never logs in: its records are due but never sent.
    const auto logins = logInAll(protocol, address, {{"player0", "pw"}, {"player1", "pw"}, {"nobody", "pw"}},
                                 3, Clock::now() + 20s);
    IoThreads io(2);
    Crowd crowd(io, protocol, logins, {&address}, 15, 5);
    ASSERT_EQ(crowd.loggedIn(), 2u);
    EXPECT_EQ(crowd.connect(Clock::now() + 10s), 2u);
    const auto t0 = Clock::now() + 20ms;
    SendPlan plan;
    plan.start = t0;
    plan.interval = 20ms;
    plan.lastSend = t0 + 14 * 20ms;
    crowd.start(plan);
    EXPECT_TRUE(waitUntil(Clock::now() + 20s, [&] { return crowd.finished(); }));
    const auto end = Clock::now();
    io.stop();

    const auto tallies = crowd.tallies();
    ASSERT_EQ(tallies.size(), 3u);
    EXPECT_EQ(tallies[0].acknowledged.size(), 15u);
    EXPECT_EQ(tallies[1].acknowledged.size(), 15u);
    EXPECT_EQ(errors(tallies), 0u);
    const auto f = pacedFigures(tallies, t0, plan.lastSend, end);
    EXPECT_EQ(f.due, 45u);
    EXPECT_EQ(f.acknowledged, 30u);

    const auto ids = acknowledgedIds(tallies);
    const auto stored = storedRecords(server.location());
    EXPECT_EQ(stored.size(), 30u);
    const auto r = reconcile(ids, stored);
    EXPECT_EQ(r.lost, 0u);
    EXPECT_EQ(r.storedTwice, 0u);
    EXPECT_EQ(r.unacknowledgedStored, 0u);
}

TEST(RecordSender, KeepsSendingTheSameRecordUntilAServerAnswers) {
    TestServer server;
    server.addUser("player0", "pw");
    const auto protocol = protocolOf(server);
    const ServerAddress real(server.port());
    const auto logins = logInAll(protocol, real, {{"player0", "pw"}}, 1, Clock::now() + 20s);
    ASSERT_EQ(logins[0].result, LoginResult::Accepted);

    ServerAddress address(deadPort());
    IoThreads io(1);
    Crowd crowd(io, protocol, logins, {&address}, 3, 3);
    SendPlan plan;
    plan.start = Clock::now();
    plan.lastSend = plan.start + 20s;  // as fast as the answers come
    crowd.start(plan);
    std::this_thread::sleep_for(100ms);
    address.setPort(server.port());  // as a server started again on a new port
    EXPECT_TRUE(waitUntil(Clock::now() + 20s, [&] { return crowd.finished(); }));
    io.stop();

    const auto tallies = crowd.tallies();
    const SendTally& t = tallies[0];
    EXPECT_GT(t.lostAnswers, 0u);
    EXPECT_EQ(t.acknowledged.size(), 3u);
    EXPECT_EQ(t.sent, 3u);  // each record taken once, then sent again as it was
    const auto r = reconcile(acknowledgedIds(tallies), storedRecords(server.location()));
    EXPECT_EQ(r.lost + r.storedTwice + r.unacknowledgedStored, 0u);
}

}  // namespace

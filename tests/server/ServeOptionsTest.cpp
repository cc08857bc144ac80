// The real program's guards: no plain HTTP on an address other machines reach unless asked for,
// the database named from a file, the table sizes shown, and login throttling that a restart does
// not clear.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "ServerProgram.h"
#include "TestServer.h"

namespace {

using namespace testing_support;

const std::string kServer = NIMBREL_SERVER_BINARY;

TEST(ServeOptions, PlainHttpOnlyOnLoopbackUnlessAskedFor) {
    TempDir dir;
    const std::string db = (dir.path() / "study.sqlite").string();
    ASSERT_EQ(run({"init", "--db", db}), 0);
    struct Case {
        const char* listen;
        bool refused;
    };
    // Port 0 and an address no test traffic goes to: a refusal comes before any socket is opened.
    for (const Case& c : {Case{"0.0.0.0:0", true}, Case{"192.0.2.1:0", true}, Case{"[::]:0", true},
                          Case{"example.org:0", true}}) {
        const auto done = runProgram({kServer, "serve", "--db", db, "--listen", c.listen});
        EXPECT_NE(done.status, 0) << c.listen;
        EXPECT_NE(done.output.find("--tls-cert"), std::string::npos) << done.output;
        EXPECT_NE(done.output.find("--insecure-http"), std::string::npos) << done.output;
    }
    const auto halfTls = runProgram({kServer, "serve", "--db", db, "--tls-cert", "x.pem"});
    EXPECT_NE(halfTls.status, 0);
    EXPECT_NE(halfTls.output.find("both --tls-cert and --tls-key"), std::string::npos) << halfTls.output;
    // Loopback addresses serve plain HTTP as before (serve() below uses 127.0.0.1).
    ServeProcess served(db);
    EXPECT_GT(served.port(), 0);
}

TEST(ServeOptions, TheDatabaseCanBeNamedInAFileAndItsSizesShown) {
    TempDir dir;
    const std::string db = (dir.path() / "study.sqlite").string();
    const auto file = dir.path() / "db-location";
    std::ofstream(file) << db << "\n";
    ASSERT_EQ(run({"init", "--db-file", file.string()}), 0);
    const auto status = runProgram({kServer, "status", "--db-file", file.string()});
    EXPECT_EQ(status.status, 0) << status.output;
    for (const char* table : {"events", "handled_requests", "login_attempts", "login_marks"})
        EXPECT_NE(status.output.find(table), std::string::npos) << status.output;
    EXPECT_NE(run({"status", "--db", db, "--db-file", file.string()}), 0);  // one or the other
    EXPECT_NE(run({"status"}), 0);
    const auto withPassword = runProgram({kServer, "status", "--db", "postgresql://u:secret@127.0.0.1:1/x"});
    EXPECT_NE(withPassword.output.find("warning"), std::string::npos) << withPassword.output;
}

TEST(ServeOptions, ARestartInTheMiddleOfAThrottleForgetsNothing) {
    TestDatabase database;
    const std::string db = database.location();
    const std::string key = randomKey();
    ASSERT_EQ(run({"init", "--db", db}), 0);
    ASSERT_EQ(run({"add-game", "--db", db, "--id", "18"}, key + "\n"), 0);
    ASSERT_EQ(run({"add-user", "--db", db, "--game", "18", "--name", "ada", "--hash-cost", "minimal"},
                  "ada-password\n"),
              0);
    std::string refused;
    {
        ServeProcess server(db);
        Client guesser(server.port(), 18, key);
        refused = guesser.logIn("ada", "guess").body;
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(guesser.logIn("ada", "guess" + std::to_string(i)).body, refused);
        // The sixth failure started a delay of a second, doubling from there: attempts now wait.
    }
    ServeProcess restarted(db);
    Client guesser(restarted.port(), 18, key);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(guesser.logIn("ada", "again" + std::to_string(i)).body, refused);
    auto store = nimbrel::server::Store::open(db, nimbrel::server::Store::Mode::MustExist);
    const auto checked = store->read([](nimbrel::server::Connection& c) {
        auto& q = c.query("SELECT COUNT(*) FROM login_attempts");
        q.step();
        return q.integer(0);
    });
    EXPECT_LT(checked, 12);  // 26 attempts, most of them refused unchecked across the restart
}

}  // namespace

// `nimbrel-server serve --web DIR`: the page's address is printed beside the research address, the
// folder is served there, and a folder that cannot be served stops the program with an error.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>

#include "ServerProgram.h"
#include "TestServer.h"

namespace {

using namespace testing_support;

// Takes one byte at a time so that nothing after the newline is consumed and the next call starts
// at the next line. End of input or a read error also ends the line, and what came so far is
// returned.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

TEST(ServerProgram, ServeWithWebPrintsThePageAddressAndServesTheFolder) {
    TempDir dir;
    const std::string db = (dir.path() / "study.sqlite").string();
    ASSERT_EQ(run({"init", "--db", db}), 0);
    std::filesystem::create_directories(dir.path() / "web");
    std::ofstream(dir.path() / "web" / "index.html") << "<!doctype html><title>Nimbrel</title>";

    // Port 0 lets the system pick a free port, so the test learns it only from the first printed
    // line.
    Child child = spawn({"serve", "--db", db, "--listen", "127.0.0.1:0", "--hash-cost", "minimal", "--web",
                         (dir.path() / "web").string()},
                        "");
    const std::string listening = readLine(child.out);
    const std::string page = readLine(child.out);
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(listening.rfind(prefix, 0), 0u) << listening;
    const std::string port =
        listening.substr(prefix.size(), listening.find('/', prefix.size()) - prefix.size());
    // The page must be on the same port as the research calls.
    EXPECT_EQ(page, "serving the web game at http://127.0.0.1:" + port + "/");

    httplib::Client http("127.0.0.1", static_cast<std::uint16_t>(std::stoi(port)));
    const auto res = http.Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "<!doctype html><title>Nimbrel</title>");
    stop(child, SIGTERM);
}

TEST(ServerProgram, AWebFolderThatCannotBeServedStopsServe) {
    TempDir dir;
    const std::string db = (dir.path() / "study.sqlite").string();
    ASSERT_EQ(run({"init", "--db", db}), 0);
    std::filesystem::create_directories(dir.path() / "no-index");
    std::ofstream(dir.path() / "file") << "x";
    // Ends with --web, so each round copies the list and appends its folder as the option's value.
    const std::vector<std::string> serve = {"serve",       "--db",        db,        "--listen",
                                            "127.0.0.1:0", "--hash-cost", "minimal", "--web"};
    // A path that doesn't exist, a plain file, and a folder without index.html. run() comes back
    // only if serve gives up by itself instead of starting to listen.
    for (const auto& web : {dir.path() / "missing", dir.path() / "file", dir.path() / "no-index"}) {
        auto args = serve;
        args.push_back(web.string());
        EXPECT_NE(run(args), 0) << web;
    }
}

}  // namespace

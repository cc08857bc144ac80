// The web files over real HTTP beside the research calls: one origin for both, whole large files,
// precompressed bytes sent as they are, hostile request lines, methods and conditional requests.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "RawConnection.h"
#include "TestServer.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// The temporary stream is closed at the end of the statement, so the file is complete on return.
// Binary mode keeps the bytes unchanged.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The seed is fixed, so each run gets the same bytes; the cast keeps the low byte of each random
// number.
std::string randomBytes(std::size_t n) {
    std::mt19937 random(7);
    std::string bytes(n, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

// One server that offers both the web folder and the research calls, with an httplib client for
// the web side. The folder and the server are made anew for each test.
class WebServe : public ::testing::Test {
  protected:
    WebServe() { http.set_decompress(false); }

    // Static because it runs while the members are still being initialised, before the server
    // exists. Beside the served root it puts secret.txt, and inside the root a link to it, as
    // targets that requests must not reach.
    static fs::path makeWebFolder(const fs::path& dir) {
        const fs::path root = dir / "web";
        write(root / "index.html", "<!doctype html><title>Nimbrel</title><script src=nimbrel.js></script>");
        write(root / "nimbrel.js", "fetch('/lumora/TRUNK/api/game_status');");
        // Plain text instead of compressed data: the body then shows which of the three files was
        // sent.
        write(root / "nimbrel.js.br", "brotli of the script");
        write(root / "nimbrel.js.gz", "gzip of the script");
        write(root / "notes.txt", std::string(4000, 'n'));  // text that httplib itself would compress
        write(root / "nimbrel.3f2a9c1b.wasm", wasm);
        write(dir / "secret.txt", "secret");
        fs::create_symlink(dir / "secret.txt", root / "out-link");
        return root;
    }

    // 6291579 bytes, with the odd 123 so that the size is no multiple of a round block size. Made
    // once and shared by the tests, as it is only read.
    static inline const std::string wasm = randomBytes(6 * 1024 * 1024 + 123);
    // The order matters: the server's initialiser needs the folder's path and the client needs the
    // server's port. Destruction runs backwards, so the folder outlives the server.
    TempDir files;
    TestServer server{testSettings(), {}, makeWebFolder(files.path())};
    httplib::Client http{"127.0.0.1", server.port()};
};

TEST_F(WebServe, ResearchCallsAndTheGameShareTheOrigin) {
    Client client(server.port(), TestServer::kGameId, server.key());
    const Reply status = client.call("game_status", Verb::Get);
    // Two statuses are checked: the one of the HTTP answer and the code inside its envelope.
    EXPECT_EQ(status.httpStatus, 200);
    EXPECT_EQ(status.code, 200) << status.body;
    server.addUser("ann", "pw-ann");
    const Reply login = client.logIn("ann", "pw-ann");  // a POST
    EXPECT_EQ(login.httpStatus, 200);
    EXPECT_EQ(login.code, 200) << login.body;
    EXPECT_FALSE(login.text("ApiKey").empty());

    const auto page = http.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<!doctype html><title>Nimbrel</title><script src=nimbrel.js></script>");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");

    // Unknown research paths get exactly what they get from a server without web files.
    TestServer plain;
    // A second server without a web folder gives the expected answers, so this test doesn't spell
    // out what an unknown path returns.
    httplib::Client plainHttp("127.0.0.1", plain.port());
    for (const char* path :
         {"/lumora/TRUNK/api/no-such-call!", "/lumora/TRUNK/api/", "/lumora/TRUNK/index.html", "/lumora"}) {
        for (const bool post : {false, true}) {
            const auto withWeb = post ? http.Post(path, "x=1", "text/plain") : http.Get(path);
            const auto without = post ? plainHttp.Post(path, "x=1", "text/plain") : plainHttp.Get(path);
            ASSERT_TRUE(withWeb && without) << path;
            EXPECT_EQ(withWeb->status, without->status) << path;
            EXPECT_EQ(withWeb->body, without->body) << path;
            EXPECT_FALSE(withWeb->has_header("Content-Security-Policy")) << path;
        }
    }
}

TEST_F(WebServe, LargeFilesArriveWholeEvenWhenARangeIsAsked) {
    // No range, the first 100 bytes, and a range starting past the end of the file. With ranges
    // honoured, the last two would give 206 and 416; here each must give 200 and the whole file.
    for (const httplib::Headers& headers : {httplib::Headers{}, httplib::Headers{{"Range", "bytes=0-99"}},
                                            httplib::Headers{{"Range", "bytes=99999999-"}}}) {
        const auto res = http.Get("/nimbrel.3f2a9c1b.wasm", headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // Compared inside EXPECT_TRUE so that a failure prints two sizes instead of megabytes of
        // binary data.
        EXPECT_TRUE(res->body == wasm) << "got " << res->body.size() << " bytes of " << wasm.size();
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/wasm");
        // 31536000 seconds are 365 days. The index page, by contrast, is sent with no-cache.
        EXPECT_EQ(res->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
        EXPECT_FALSE(res->has_header("Content-Range"));
    }
    const auto head = http.Head("/nimbrel.3f2a9c1b.wasm");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // A HEAD answer announces the length of the file that a GET would deliver, but carries no
    // body.
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(wasm.size()));
    EXPECT_TRUE(head->body.empty());
    // The connection is still good for the next request.
    const auto again = http.Get("/");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
}

TEST_F(WebServe, PrecompressedBytesGoOutAsTheyAre) {
    // An empty body stands for the 4000 letters of notes.txt, and an empty coding for an answer
    // without Content-Encoding, since get_header_value gives "" for a missing header. Brotli is
    // preferred when the client takes both codings.
    const struct {
        const char* path;
        const char* acceptEncoding;
        const char* body;
        const char* coding;
    } cases[] = {
        {"/nimbrel.js", "gzip, deflate, br", "brotli of the script", "br"},
        {"/nimbrel.js", "gzip", "gzip of the script", "gzip"},
        {"/nimbrel.js", "identity", "fetch('/lumora/TRUNK/api/game_status');", ""},
        {"/notes.txt", "gzip, br", "", ""},
    };
    for (const auto& c : cases) {
        const auto res = http.Get(c.path, {{"Accept-Encoding", c.acceptEncoding}});
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->body, *c.body ? std::string(c.body) : std::string(4000, 'n')) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.coding) << c.path << " " << c.acceptEncoding;
    }
    const auto res = http.Get("/nimbrel.js", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(res);
    // The type is that of the script, not of the .br file whose bytes were sent.
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/javascript");
    // Tells caches to keep the codings apart, so a client that takes only gzip isn't handed stored
    // brotli bytes.
    EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
}

TEST_F(WebServe, HostileRequestLinesGetA404AndTheServerKeepsAnswering) {
    // Climbing paths, plain and percent-encoded (%2e is a dot, %2f a slash, %5c a backslash),
    // encoded NUL bytes, a link leading out of the folder, a hidden name and an incomplete escape.
    // They go out as handwritten request lines, because a client library may rewrite a path before
    // sending it.
    const char* targets[] = {
        "/../secret.txt",
        "/../../../../etc/passwd",
        "/%2e%2e/secret.txt",
        "/%2E%2E%2fsecret.txt",
        "/..%5csecret.txt",
        "/..\\secret.txt",
        "/x%00y",
        "/index.html%00",
        "/out-link",
        "/.hidden",
        "/%",
    };
    for (const char* target : targets) {
        const std::string reply =
            exchange(server.port(),
                     std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // rfind with position 0 matches only at the very start of the reply, so this checks the
        // status line.
        EXPECT_EQ(reply.rfind("HTTP/1.1 404 ", 0), 0u) << target << ": " << reply.substr(0, 40);
        EXPECT_EQ(reply.find("secret"), std::string::npos) << target;
    }
    const auto page = http.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

TEST_F(WebServe, OnlyGetAndHeadAreAllowed) {
    // The last request names a file that doesn't exist and still expects 405: the method is
    // refused whether or not there is something to serve.
    const httplib::Result answers[] = {
        http.Post("/", "a=1", "application/x-www-form-urlencoded"),
        http.Put("/nimbrel.js", "x", "text/plain"),
        http.Patch("/nimbrel.js", "x", "text/plain"),
        http.Delete("/nimbrel.js"),
        http.Options("/"),
        http.Post("/no-such-file", "", "text/plain"),
    };
    for (const auto& res : answers) {
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 405);
        EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD");
        EXPECT_EQ(res->body.find("<?xml"), std::string::npos) << res->body;
    }
    const auto head = http.Head("/");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());
}

TEST_F(WebServe, ARepeatedGetWithTheTagGets304) {
    const auto first = http.Get("/");
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    // no-cache lets a browser keep the page but makes it ask again before each use, which is what
    // the tag below is for.
    EXPECT_EQ(first->get_header_value("Cache-Control"), "no-cache");
    const auto again = http.Get("/", {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());
    EXPECT_EQ(again->get_header_value("ETag"), etag);
    // A tag that doesn't match must bring the full page, or a client would stay on an outdated
    // copy.
    const auto other = http.Get("/", {{"If-None-Match", "\"not-the-tag\""}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
}

}  // namespace

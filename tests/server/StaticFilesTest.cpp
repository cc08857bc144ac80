// The answers of the web files, without HTTP: which paths are served and which are not, media
// types, precompressed files, caching, conditional requests, methods and security headers.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>

#include "TestServer.h"
#include "server/StaticFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace nimbrel::server;
using testing_support::TempDir;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A web build folder `web` in `dir`, beside files that must never be reached from it; returns it.
fs::path makeWebFolder(const fs::path& dir) {
    const fs::path root = dir / "web", outside = dir / "outside";
    write(root / "index.html", "<!doctype html><title>home</title>");
    write(root / "game.js", "console.log('identity');");
    write(root / "game.js.br", "brotli bytes");
    write(root / "game.js.gz", "gzip bytes, a few more");
    write(root / "style.css", "body{}");
    write(root / "style.css.gz", "gzip of the style");
    write(root / "nimbrel.3f2a9c1b.wasm", std::string("\0asm\1\0\0\0", 8));
    write(root / "with space.txt", "spaced");
    write(root / "sub" / "index.html", "<p>sub</p>");
    write(root / "sub" / "page.json", "{}");
    write(root / "empty" / "listed-name.txt", "in a folder without index.html");
    write(root / ".hidden", "hidden");
    write(root / ".git" / "config", "[core]");
    write(outside / "secret.txt", "secret");
    write(outside / "index.html", "outside home");
    write(dir / "web-old" / "secret.txt", "secret of a folder whose name starts like the web folder's");
    fs::create_symlink("game.js", root / "in-link.js");
    fs::create_directory_symlink("sub", root / "sub-link");
    fs::create_symlink(".hidden", root / "to-hidden");
    fs::create_symlink(outside / "secret.txt", root / "out-link");
    fs::create_directory_symlink(outside, root / "out-dir");
    fs::create_symlink("../web-old/secret.txt", root / "prefix-link");
    fs::create_symlink("no-such-target", root / "dangling");
    if (mkfifo((root / "pipe").c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return root;
}

class WebFolder : public ::testing::Test {
  protected:
    StaticAnswer get(const std::string& target, const std::string& acceptEncoding = "",
                     const std::string& ifNoneMatch = "") const {
        return web.answer({"GET", target, acceptEncoding, ifNoneMatch});
    }
    fs::path real(const fs::path& relative) const { return fs::canonical(root / relative); }

    TempDir dir;
    fs::path root = makeWebFolder(dir.path());
    StaticFiles web{root};
};

// The answer as a whole, for comparing two answers.
std::string dump(const StaticAnswer& a) {
    std::string out = std::to_string(a.status) + (a.bodySent ? " body\n" : " no body\n");
    for (const auto& [name, value] : a.headers)
        out += name + ": " + value + "\n";
    if (a.file) out += "file " + a.file->path.string() + " " + std::to_string(a.file->size) + "\n";
    return out + a.body;
}

TEST(StaticFilesSetup, RefusesAFolderItCannotServe) {
    TempDir dir;
    write(dir.path() / "plain-file", "x");
    fs::create_directories(dir.path() / "no-index");
    write(dir.path() / "no-index" / "main.js", "");
    fs::create_directories(dir.path() / "index-folder" / "index.html");
    const struct {
        const char* what;
        fs::path root;
        const char* reason;
    } cases[] = {
        {"missing", dir.path() / "missing", "does not exist"},
        {"a file", dir.path() / "plain-file", "is not a folder"},
        {"without index.html", dir.path() / "no-index", "has no index.html"},
        {"index.html a folder", dir.path() / "index-folder", "has no index.html"},
    };
    for (const auto& c : cases) {
        try {
            StaticFiles web(c.root);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.root.string()), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        }
    }
}

TEST_F(WebFolder, PathsThatLeaveTheFolderOrNameHiddenFilesAreNotFound) {
    const StaticAnswer missing = get("/no-such-file");
    ASSERT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.file);
    const char* targets[] = {
        "/../etc/passwd",
        "/../outside/secret.txt",
        "/sub/../index.html",
        "/./index.html",
        "/%2e%2e/outside/secret.txt",
        "/%2E%2e/%2e%2E/etc/passwd",
        "/sub/%2e%2e/%2e%2e/outside/secret.txt",
        "/sub%2findex.html",
        "/sub%2Findex.html",
        "/sub%5cindex.html",
        "/sub\\index.html",
        "/..\\outside\\secret.txt",
        "/.hidden",
        "/%2ehidden",
        "/.git/config",
        "/sub/.env",
        "/x%00y",
        "/index.html%00.png",
        "/bad%zzescape",
        "/truncated%2",
        "//outside/secret.txt",
        "/sub//index.html",
        "/out-link",
        "/out-dir/secret.txt",
        "/out-dir/",
        "/prefix-link",
        "/to-hidden",
        "/dangling",
        "/pipe",
        "/game.js/",
        "/empty/",
        "/empty",
        "index.html",
        "http://127.0.0.1/index.html",
        "*",
        "",
    };
    for (const char* target : targets) {
        for (const char* method : {"GET", "HEAD"}) {
            const StaticAnswer a = web.answer({method, target, "br, gzip", ""});
            EXPECT_EQ(a.status, 404) << method << " " << target;
            EXPECT_FALSE(a.file) << method << " " << target;
            // Exactly the answer of a missing file: nothing tells the cases apart.
            const StaticAnswer same = web.answer({method, "/no-such-file", "", ""});
            EXPECT_EQ(dump(a), dump(same)) << method << " " << target;
        }
    }
}

TEST_F(WebFolder, NamedFilesAndFolderIndexesAreServed) {
    const struct {
        const char* target;
        const char* file;
    } cases[] = {
        {"/", "index.html"},
        {"/?v=2", "index.html"},
        {"/index.html", "index.html"},
        {"/sub/", "sub/index.html"},
        {"/sub", "sub/index.html"},
        {"/sub/page.json", "sub/page.json"},
        {"/sub-link/page.json", "sub/page.json"},
        {"/in-link.js", "game.js"},
        {"/%67ame.js", "game.js"},
        {"/game.js?v=3&x=..", "game.js"},
        {"/with%20space.txt", "with space.txt"},
    };
    for (const auto& c : cases) {
        const StaticAnswer a = get(c.target);
        ASSERT_EQ(a.status, 200) << c.target;
        ASSERT_TRUE(a.file) << c.target;
        EXPECT_EQ(a.file->path, real(c.file)) << c.target;
        EXPECT_EQ(a.file->size, fs::file_size(root / c.file)) << c.target;
        EXPECT_TRUE(a.bodySent) << c.target;
    }
}

TEST_F(WebFolder, MediaTypesFollowTheExtension) {
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"page.html", "text/html; charset=utf-8"},
        {"nimbrel.js", "text/javascript"},
        {"nimbrel.wasm", "application/wasm"},
        {"nimbrel.data", "application/octet-stream"},
        {"config.json", "application/json"},
        {"look.css", "text/css"},
        {"icon.png", "image/png"},
        {"SHOUT.PNG", "image/png"},
        {"logo.svg", "image/svg+xml"},
        {"favicon.ico", "image/x-icon"},
        {"site.webmanifest", "application/manifest+json"},
        {"notes.txt", "text/plain; charset=utf-8"},
        {"caw.ogg", "audio/ogg"},
        {"flap.wav", "audio/wav"},
        {"font.ttf", "font/ttf"},
        {"feed.xml", "application/xml"},
        {"archive.tar.gz", "application/octet-stream"},
        {"unknown.xyz", "application/octet-stream"},
        {"no-extension", "application/octet-stream"},
    };
    for (const auto& c : cases)
        write(root / c.name, "x");
    for (const auto& c : cases) {
        const StaticAnswer a = get(std::string("/") + c.name);
        ASSERT_EQ(a.status, 200) << c.name;
        EXPECT_EQ(a.header("Content-Type"), c.type) << c.name;
    }
    EXPECT_EQ(get("/").header("content-type"), "text/html; charset=utf-8");
}

TEST_F(WebFolder, PrecompressedFilesFollowAcceptEncoding) {
    const struct {
        const char* target;
        const char* acceptEncoding;
        const char* coding;  // "" for the file itself
    } cases[] = {
        {"/game.js", "", ""},
        {"/game.js", "identity", ""},
        {"/game.js", "gzip", "gzip"},
        {"/game.js", "x-gzip", "gzip"},
        {"/game.js", "br", "br"},
        {"/game.js", "BR", "br"},
        {"/game.js", "gzip, deflate, br", "br"},
        {"/game.js", "br;q=0, gzip", "gzip"},
        {"/game.js", "br; q=0.000, gzip", "gzip"},
        {"/game.js", "gzip;q=0, br;q=0", ""},
        {"/game.js", "gzip;q=0.8, br;q=0.5", "gzip"},
        {"/game.js", "gzip;q=0.5, br;q=0.5", "br"},
        {"/game.js", "*", "br"},
        {"/game.js", "*;q=0", ""},
        {"/game.js", "br;q=0, *", "gzip"},
        {"/game.js", "gzip;q=0, *;q=0.3", "br"},
        {"/game.js", "br;q=2, gzip;q=abc", ""},
        {"/game.js", "brotli, gzipped, deflate", ""},
        {"/game.js", " , ;q=1, gzip ; q=1.0 ", "gzip"},
        {"/in-link.js", "br", ""},  // the variants lie beside the link's target, not beside the link
        {"/style.css", "br, gzip", "gzip"},
        {"/style.css", "br", ""},
        {"/index.html", "br, gzip", ""},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.target) + " with \"" + c.acceptEncoding + "\"";
        const StaticAnswer a = get(c.target, c.acceptEncoding);
        ASSERT_EQ(a.status, 200) << what;
        ASSERT_TRUE(a.file) << what;
        const std::string coding = c.coding;
        const std::string name = fs::path(a.file->path).filename().string();
        if (coding.empty()) {
            EXPECT_FALSE(a.header("Content-Encoding")) << what;
            EXPECT_EQ(a.file->path, fs::canonical(root / std::string(c.target).substr(1))) << what;
        } else {
            EXPECT_EQ(a.header("Content-Encoding"), coding) << what;
            EXPECT_EQ(a.file->path, real(std::string(c.target).substr(1) + (coding == "br" ? ".br" : ".gz")))
                << what;
        }
        EXPECT_EQ(a.file->size, fs::file_size(a.file->path)) << what;
        const std::string type = std::string(c.target) == "/style.css"    ? "text/css"
                                 : std::string(c.target) == "/index.html" ? "text/html; charset=utf-8"
                                                                          : "text/javascript";
        EXPECT_EQ(a.header("Content-Type"), type) << what;
        // Caches must keep the codings apart whenever there is more than one.
        const bool variants = std::string(c.target) == "/game.js" || std::string(c.target) == "/style.css";
        EXPECT_EQ(a.header("Vary"), variants ? std::optional<std::string>("Accept-Encoding") : std::nullopt)
            << what;
    }
    // Each coding is its own representation with its own tag.
    EXPECT_NE(get("/game.js", "br").header("ETag"), get("/game.js", "gzip").header("ETag"));
    EXPECT_NE(get("/game.js", "br").header("ETag"), get("/game.js").header("ETag"));
}

TEST_F(WebFolder, HashedNamesAreImmutableAndOthersRevalidated) {
    const struct {
        const char* name;
        bool immutable;
    } cases[] = {
        {"nimbrel.3f2a9c1b.wasm", true},  {"nimbrel.3F2A9C1B0D.data", true},
        {"app.chunk.0123abcd.js", true},  {"nimbrel.3f2a9c1.wasm", false},  // 7 digits
        {"nimbrel.3f2a9c1g.wasm", false},                                   // not hex
        {"3f2a9c1b.wasm", false},                                           // no stem before it
        {"nimbrel.wasm.3f2a9c1b", false},                                   // the extension itself
        {"nimbrel-3f2a9c1b.wasm", false},                                   // not a dot-separated segment
        {"nimbrel.wasm", false},          {"index.html", false},
    };
    for (const auto& c : cases)
        write(root / c.name, "bytes");
    for (const auto& c : cases) {
        const StaticAnswer a = get(std::string("/") + c.name);
        ASSERT_EQ(a.status, 200) << c.name;
        EXPECT_EQ(a.header("Cache-Control"), c.immutable ? "public, max-age=31536000, immutable" : "no-cache")
            << c.name;
        const auto etag = a.header("ETag");
        ASSERT_TRUE(etag) << c.name;
        EXPECT_TRUE(etag->size() > 2 && etag->front() == '"' && etag->back() == '"') << *etag;
    }
    EXPECT_EQ(get("/").header("Cache-Control"), "no-cache");
    EXPECT_EQ(get("/sub/").header("Cache-Control"), "no-cache");
}

TEST_F(WebFolder, IfNoneMatchWithTheCurrentTagGets304) {
    const StaticAnswer first = get("/game.js");
    const std::string etag = first.header("ETag").value_or("");
    ASSERT_FALSE(etag.empty());
    const struct {
        std::string ifNoneMatch;
        int status;
    } cases[] = {
        {etag, 304},
        {"W/" + etag, 304},
        {"\"other\", " + etag, 304},
        {"\"other\",W/" + etag + ",\"more\"", 304},
        {"*", 304},
        {"\"other\"", 200},
        {etag.substr(1, etag.size() - 2), 200},  // the tag without its quotes
        {"\"x\", garbage, " + etag, 200},        // nothing after a malformed entry counts
        {"", 200},
    };
    for (const auto& c : cases) {
        const StaticAnswer a = get("/game.js", "", c.ifNoneMatch);
        EXPECT_EQ(a.status, c.status) << c.ifNoneMatch;
        if (c.status != 304) continue;
        EXPECT_FALSE(a.file) << c.ifNoneMatch;
        EXPECT_TRUE(a.body.empty()) << c.ifNoneMatch;
        EXPECT_EQ(a.header("ETag"), etag);
        EXPECT_EQ(a.header("Cache-Control"), "no-cache");
        EXPECT_EQ(a.header("Vary"), "Accept-Encoding");
    }
    // The gzip representation has its own tag: the plain file's does not revalidate it.
    EXPECT_EQ(get("/game.js", "gzip", etag).status, 200);
    const std::string gzipTag = get("/game.js", "gzip").header("ETag").value_or("");
    EXPECT_EQ(get("/game.js", "gzip", gzipTag).status, 304);

    // A changed file gets a new tag, and the old one no longer matches.
    write(root / "game.js", "console.log('a new build, longer than before');");
    const StaticAnswer changed = get("/game.js", "", etag);
    EXPECT_EQ(changed.status, 200);
    EXPECT_NE(changed.header("ETag"), etag);
    EXPECT_EQ(get("/game.js", "", changed.header("ETag").value_or("")).status, 304);
}

TEST_F(WebFolder, HeadAnswersAsGetWithoutTheBody) {
    for (const char* target :
         {"/", "/game.js", "/nimbrel.3f2a9c1b.wasm", "/no-such-file", "/../etc/passwd"}) {
        for (const char* encoding : {"", "br"}) {
            StaticAnswer byGet = web.answer({"GET", target, encoding, ""});
            const StaticAnswer byHead = web.answer({"HEAD", target, encoding, ""});
            EXPECT_TRUE(byGet.bodySent) << target;
            EXPECT_FALSE(byHead.bodySent) << target;
            EXPECT_EQ(byHead.contentLength(), byGet.contentLength()) << target;
            byGet.bodySent = false;
            EXPECT_EQ(dump(byHead), dump(byGet)) << target;
        }
    }
}

TEST_F(WebFolder, OtherMethodsAreNotAllowed) {
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS", "TRACE", "get", ""}) {
        for (const char* target : {"/", "/game.js", "/no-such-file", "/../etc/passwd"}) {
            const StaticAnswer a = web.answer({method, target, "", ""});
            EXPECT_EQ(a.status, 405) << method << " " << target;
            EXPECT_EQ(a.header("Allow"), "GET, HEAD") << method << " " << target;
            EXPECT_FALSE(a.file) << method << " " << target;
        }
    }
}

TEST_F(WebFolder, EveryAnswerCarriesTheSecurityHeaders) {
    const std::string etag = get("/").header("ETag").value_or("");
    const StaticAnswer answers[] = {
        get("/"),           get("/nimbrel.3f2a9c1b.wasm"), get("/game.js", "br"),
        get("/", "", etag), get("/../etc/passwd"),         web.answer({"POST", "/", "", ""}),
    };
    for (const auto& a : answers) {
        const std::string what = std::to_string(a.status);
        EXPECT_EQ(a.header("X-Content-Type-Options"), "nosniff") << what;
        EXPECT_EQ(a.header("Referrer-Policy"), "no-referrer") << what;
        EXPECT_EQ(a.header("X-Frame-Options"), "DENY") << what;
        EXPECT_EQ(
            a.header("Content-Security-Policy"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; connect-src 'self'; media-src 'self' blob: data:; "
            "frame-ancestors 'none'; base-uri 'none'; form-action 'none'")
            << what;
        EXPECT_FALSE(a.header("Strict-Transport-Security")) << what;
    }
    EXPECT_EQ(answers[3].status, 304);

    StaticOptions options;
    options.tls = true;
    options.contentSecurityPolicy = "default-src 'self'";
    const StaticFiles overTls(root, options);
    for (const char* target : {"/", "/no-such-file"}) {
        const StaticAnswer a = overTls.answer({"GET", target, "", ""});
        EXPECT_EQ(a.header("Strict-Transport-Security"), "max-age=31536000") << target;
        EXPECT_EQ(a.header("Content-Security-Policy"), "default-src 'self'") << target;
    }
}

}  // namespace

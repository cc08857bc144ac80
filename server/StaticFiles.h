#pragma once
// The files of a web build folder (the browser game: index.html, its script, wasm and data), as
// answers to GET and HEAD, independent of the HTTP library that carries them.
//
//   StaticFiles web("/srv/nimbrel-web");
//   const StaticAnswer a = web.answer({"GET", "/nimbrel.3f2a9c1b.wasm", "br, gzip", ""});
//   // a.status, a.headers, and the bytes of a.file (or a.body) when a.bodySent
//
// What the answers guarantee:
// - Only regular files inside the folder are served: a path with a ".." or dot segment, an encoded
//   slash or backslash, a backslash, a NUL byte or a bad escape, and a symbolic link that leads
//   outside the folder, all get the same 404 as a missing file. A folder is answered with its
//   index.html or 404, never a listing.
// - When F.br or F.gz lies beside F and Accept-Encoding allows it, that file's bytes are the answer
//   (Content-Encoding br or gzip, the media type of F, Vary: Accept-Encoding).
// - A name with a content hash (a dot-separated segment of at least 8 hex digits between the stem
//   and the extension, as in nimbrel.3f2a9c1b.wasm) is cached for a year as immutable; every other
//   file must be revalidated (no-cache). Every file has a strong ETag (size, modification time and
//   content coding), and a matching If-None-Match gets 304.
// - Range requests are not honoured: a file is always answered whole (Accept-Ranges: none).
// - Methods other than GET and HEAD get 405. Every answer carries the security headers.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel::server {

// The page policy of an emscripten build: its own scripts and wasm, inline styles, images and
// sounds made at run time, requests to its own origin only, and never inside a frame.
inline constexpr std::string_view kWebContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; connect-src 'self'; media-src 'self' blob: data:; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

struct StaticOptions {
    std::string contentSecurityPolicy{kWebContentSecurityPolicy};
    bool tls = false;  // answers go out over HTTPS: add Strict-Transport-Security
};

struct StaticRequest {
    std::string method;          // "GET", "HEAD", ...
    std::string target;          // the request target as received: percent-encoded path, maybe "?query"
    std::string acceptEncoding;  // the header's value; empty when absent
    std::string ifNoneMatch;     // the header's value; empty when absent
};

// A file's bytes to send: the whole file, `size` bytes as measured when the answer was made.
struct StaticFileBody {
    std::filesystem::path path;
    std::uintmax_t size = 0;
};

struct StaticAnswer {
    int status = 404;
    // In order, Content-Type among them; Content-Length is the transport's (file size or body size).
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<StaticFileBody> file;  // the body is this file's bytes...
    std::string body;                    // ...or, without a file, this short text
    bool bodySent = true;                // false for HEAD: the same headers and length, no bytes

    // The value of the first header of that name (names compare without regard to case).
    std::optional<std::string> header(std::string_view name) const;
    std::uintmax_t contentLength() const { return file ? file->size : body.size(); }
};

class StaticFiles final {
  public:
    // Throws std::runtime_error when `root` is missing, is not a folder or has no index.html.
    explicit StaticFiles(const std::filesystem::path& root, StaticOptions options = {});

    // The folder served, canonical.
    const std::filesystem::path& root() const { return root_; }

    StaticAnswer answer(const StaticRequest& request) const;

  private:
    struct Located;
    std::optional<Located> locate(std::string_view target) const;
    std::optional<std::filesystem::path> regularFileInside(const std::filesystem::path& path) const;
    StaticAnswer withSecurityHeaders(StaticAnswer answer) const;

    std::filesystem::path root_;
    StaticOptions options_;
};

}  // namespace nimbrel::server

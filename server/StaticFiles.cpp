/*
 * Turns a GET or HEAD request into a status, headers and the path of a file to send; the file's
 * bytes are not read here. The target is first decoded and checked as text, then joined to the
 * canonical root, and the result is resolved through symbolic links and checked again against that
 * root. answer() then picks a compressed sibling if one is accepted, builds the ETag from the
 * chosen file and decides between 304 and 200. Answering changes nothing in the object, so a
 * result depends on the request, the options and the files on disk at that moment.
 */
#include "server/StaticFiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <stdexcept>

#include "proto/FormEncoding.h"
#include "server/HttpFields.h"

namespace nimbrel::server {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr const char* kImmutable = "public, max-age=31536000, immutable";

struct MediaType {
    std::string_view extension;
    std::string_view type;
};

constexpr std::array<MediaType, 15> kMediaTypes{{
    {"html", "text/html; charset=utf-8"},
    {"js", "text/javascript"},
    {"wasm", "application/wasm"},
    {"data", "application/octet-stream"},
    {"json", "application/json"},
    {"css", "text/css"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"webmanifest", "application/manifest+json"},
    {"txt", "text/plain; charset=utf-8"},
    {"ogg", "audio/ogg"},
    {"wav", "audio/wav"},
    {"ttf", "font/ttf"},
    {"xml", "application/xml"},
}};

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view mediaTypeOf(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        // The table holds lower-case extensions without the dot, so INDEX.HTML matches "html".
        const std::string extension = lowerCase(name.substr(dot + 1));
        for (const auto& m : kMediaTypes)
            if (m.extension == extension) return m.type;
    }
    return "application/octet-stream";
}

// A segment of at least 8 hex digits between the stem and the extension: "nimbrel.3f2a9c1b.wasm".
bool carriesContentHash(std::string_view name) {
    std::vector<std::string_view> segments;
    for (std::size_t start = 0;;) {
        const auto dot = name.find('.', start);
        segments.push_back(name.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // Skips the first and last segment: in nimbrel.3f2a9c1b.wasm only 3f2a9c1b is tested, while
    // 3f2a9c1b.wasm has no middle segment and does not count as hashed.
    for (std::size_t i = 1; i + 1 < segments.size(); ++i) {
        const auto s = segments[i];
        if (s.size() >= 8 && std::all_of(s.begin(), s.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            }))
            return true;
    }
    return false;
}

struct RequestPath {
    std::vector<std::string> names;  // decoded segments, each one plain file or folder name
    bool folder = false;             // ends with '/'
};

// The path of a request target, or nullopt when it could name anything but a plain name below
// the folder: a backslash, an empty, dot or dot-dot segment, a dotfile, a bad escape, or a decoded
// slash, backslash or NUL.
std::optional<RequestPath> requestPathOf(std::string_view target) {
    target = target.substr(0, target.find('?'));
    if (target.empty() || target.front() != '/' || target.find('\\') != std::string_view::npos)
        return std::nullopt;
    target.remove_prefix(1);
    RequestPath path;
    if (target.empty()) {
        path.folder = true;
        return path;
    }
    for (std::size_t start = 0;;) {
        const auto slash = target.find('/', start);
        const std::string_view piece = target.substr(start, slash - start);
        // An empty piece is allowed only at the end: "/a/b/" gives a and b and then sets folder,
        // while "/a//b" is refused.
        if (piece.empty()) {
            if (slash != std::string_view::npos) return std::nullopt;  // "//"
            path.folder = true;
            return path;
        }
        auto name = proto::percentDecoded(piece, proto::Plus::IsPlus);
        // Tested after decoding, so %2e%2e and %2f are caught as well. The explicit length 3 keeps
        // the NUL in the set, where a plain literal would end before it.
        if (!name || name->front() == '.' ||
            name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
            return std::nullopt;
        path.names.push_back(std::move(*name));
        if (slash == std::string_view::npos) return path;
        start = slash + 1;
    }
}

std::string hex(std::uint64_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // A do loop, so that 0 gives "0" rather than nothing; 5000 gives "1388".
    do {
        out.insert(out.begin(), kDigits[v & 15]);
        v >>= 4;
    } while (v != 0);
    return out;
}

StaticAnswer plainAnswer(int status, const char* text) {
    StaticAnswer a;
    a.status = status;
    a.headers.emplace_back("Content-Type", kPlainText);
    a.body = text;
    return a;
}

}  // namespace

std::optional<std::string> StaticAnswer::header(std::string_view name) const {
    const std::string wanted = lowerCase(name);
    for (const auto& [n, v] : headers)
        if (lowerCase(n) == wanted) return v;
    return std::nullopt;
}

// Both paths are kept because they can differ through a symbolic link: named decides the media
// type, the caching and where variants are looked for, real is the file measured and sent.
struct StaticFiles::Located {
    fs::path named;  // the file as the request names it (a folder's index.html), below the root
    fs::path real;   // the regular file it resolves to, canonical, inside the root
};

StaticFiles::StaticFiles(const fs::path& root, StaticOptions options) : options_(std::move(options)) {
    std::error_code ec;
    const auto status = fs::status(root, ec);
    if (!fs::exists(status)) throw std::runtime_error("the web folder " + root.string() + " does not exist");
    if (!fs::is_directory(status))
        throw std::runtime_error("the web folder " + root.string() + " is not a folder");
    // regularFileInside compares canonical paths, so a root reached through a link must be
    // resolved here or its files would not count as inside.
    root_ = fs::canonical(root, ec);
    if (ec)
        throw std::runtime_error("the web folder " + root.string() + " cannot be resolved: " + ec.message());
    if (!fs::is_regular_file(root_ / "index.html", ec))
        throw std::runtime_error("the web folder " + root.string() + " has no index.html");
}

std::optional<fs::path> StaticFiles::regularFileInside(const fs::path& path) const {
    std::error_code ec;
    // Also fails for a path that does not exist, which is how missing files become nullopt.
    const fs::path real = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    // Component by component: /srv/web-old is not inside /srv/web.
    auto [inRoot, below] = std::mismatch(root_.begin(), root_.end(), real.begin(), real.end());
    // A root component left unmatched means the file lies elsewhere; otherwise below stands at the
    // first component under the root.
    if (inRoot != root_.end()) return std::nullopt;
    // A link inside may not lead to a dotfile or into a dot folder either.
    for (; below != real.end(); ++below)
        if (below->native().starts_with('.')) return std::nullopt;
    if (!fs::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

std::optional<StaticFiles::Located> StaticFiles::locate(std::string_view target) const {
    const auto path = requestPathOf(target);
    if (!path) return std::nullopt;
    fs::path named = root_;
    for (const auto& name : path->names)
        named /= name;
    std::error_code ec;
    // A folder named without the closing slash also gets its index.html, with no redirect.
    if (path->folder || fs::is_directory(named, ec)) {
        if (!fs::is_directory(named, ec)) return std::nullopt;  // "file.js/"
        named /= "index.html";
    }
    const auto real = regularFileInside(named);
    if (!real) return std::nullopt;
    return Located{named, *real};
}

StaticAnswer StaticFiles::withSecurityHeaders(StaticAnswer answer) const {
    auto& h = answer.headers;
    h.emplace_back("X-Content-Type-Options", "nosniff");
    h.emplace_back("Referrer-Policy", "no-referrer");
    h.emplace_back("X-Frame-Options", "DENY");
    h.emplace_back("Content-Security-Policy", options_.contentSecurityPolicy);
    h.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
    if (options_.tls) h.emplace_back("Strict-Transport-Security", "max-age=31536000");
    return answer;
}

StaticAnswer StaticFiles::answer(const StaticRequest& request) const {
    const bool head = request.method == "HEAD";
    if (!head && request.method != "GET") {
        StaticAnswer a = plainAnswer(405, "method not allowed\n");
        a.headers.emplace_back("Allow", "GET, HEAD");
        return withSecurityHeaders(std::move(a));
    }
    const auto located = locate(request.target);
    if (!located) {
        StaticAnswer a = plainAnswer(404, "not found\n");
        // HEAD keeps the body text so that contentLength() matches what GET would get.
        a.bodySent = !head;
        return withSecurityHeaders(std::move(a));
    }

    // The precompressed file the client accepts best; br first, so it wins a tie.
    struct Choice {
        fs::path real;
        std::string coding;
    } chosen{located->real, ""};
    bool hasVariants = false;
    int bestQuality = 0;
    for (const auto& [coding, suffix] : {std::pair{"br", ".br"}, std::pair{"gzip", ".gz"}}) {
        // Looked for beside the requested name, not beside a link's target, and put through the
        // same checks as the file itself.
        fs::path variantPath = located->named;
        variantPath += suffix;
        const auto variant = regularFileInside(variantPath);
        if (!variant) continue;
        // Set even if the client refuses this coding: the plain answer too depends on
        // Accept-Encoding, and a cache must be told so through Vary.
        hasVariants = true;
        const int quality = codingQuality(request.acceptEncoding, coding);
        // Starting from 0, a coding of quality 0 is not chosen. If gzip rates above br it replaces
        // it; if neither is accepted, the plain file stays.
        if (quality > bestQuality) {
            bestQuality = quality;
            chosen = {*variant, coding};
        }
    }

    std::error_code sizeError, timeError;
    const auto size = fs::file_size(chosen.real, sizeError);
    const auto modified = fs::last_write_time(chosen.real, timeError);
    // The file can vanish between locate() and these calls.
    if (sizeError || timeError) {
        StaticAnswer a = plainAnswer(404, "not found\n");
        a.bodySent = !head;
        return withSecurityHeaders(std::move(a));
    }
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch());
    // The coding is part of the tag so that variants stay distinct even with equal size and time:
    // 5000 bytes, 1000 nanoseconds and br give "1388-3e8-br".
    const std::string etag = "\"" + hex(size) + "-" + hex(static_cast<std::uint64_t>(nanos.count())) +
                             (chosen.coding.empty() ? "" : "-" + chosen.coding) + "\"";

    // Taken from the requested file, so a .br variant still gets the type and caching of the name
    // without its suffix.
    const std::string name = located->named.filename().string();
    StaticAnswer a;
    a.headers.emplace_back("Cache-Control", carriesContentHash(name) ? kImmutable : "no-cache");
    a.headers.emplace_back("ETag", etag);
    if (hasVariants) a.headers.emplace_back("Vary", "Accept-Encoding");
    // Comes after Cache-Control, ETag and Vary, so a 304 carries them too, but not Content-Type or
    // a file.
    if (!request.ifNoneMatch.empty() && noneMatchHits(request.ifNoneMatch, etag)) {
        a.status = 304;
        a.bodySent = false;
        return withSecurityHeaders(std::move(a));
    }
    a.status = 200;
    a.headers.emplace_back("Content-Type", std::string(mediaTypeOf(name)));
    if (!chosen.coding.empty()) a.headers.emplace_back("Content-Encoding", chosen.coding);
    a.headers.emplace_back("Accept-Ranges", "none");
    a.file = StaticFileBody{chosen.real, size};
    a.bodySent = !head;
    return withSecurityHeaders(std::move(a));
}

}  // namespace nimbrel::server

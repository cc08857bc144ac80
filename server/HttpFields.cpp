/*
 * Parses request header values in place: each reader cuts pieces off the front of a string_view,
 * and nothing is kept between calls. codingQuality splits an element list on commas, then
 * semicolons, then the equals sign, all through nextPiece, and works with integer thousandths so
 * that qualities compare exactly. noneMatchHits scans quoted tags one after another, while
 * clientAddress chooses between the peer and the last forwarded entry. Malformed text raises no
 * error; it ends in a lower answer: not acceptable, no match, or the peer itself.
 */
#include "server/HttpFields.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace nimbrel::server {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The next piece of `list` up to `separator`; `list` keeps what follows it.
std::string_view nextPiece(std::string_view& list, char separator) {
    const auto at = list.find(separator);
    const std::string_view piece = list.substr(0, at);
    // With no separator left the list becomes empty, which ends the callers' loops. A trailing
    // separator ends them too, so no empty last piece is read.
    list = at == std::string_view::npos ? std::string_view() : list.substr(at + 1);
    return piece;
}

// qvalue = ( "0" [ "." 0*3DIGIT ] ) / ( "1" [ "." 0*3("0") ] ), in thousandths.
std::optional<int> qualityOf(std::string_view text) {
    if (text.empty() || (text[0] != '0' && text[0] != '1')) return std::nullopt;
    int value = text[0] == '1' ? 1000 : 0;
    if (text.size() == 1) return value;
    if (text[1] != '.' || text.size() > 5) return std::nullopt;
    // The first decimal weighs 100, the next 10, the last 1: "0.25" gives 200 + 50 = 250. The
    // length limit above allows three decimals at most, so scale never reaches 0 before a digit is
    // read.
    int scale = 100;
    for (const char c : text.substr(2)) {
        if (c < '0' || c > '9') return std::nullopt;
        value += (c - '0') * scale;
        scale /= 10;
    }
    // Catches "1.001", which sums to 1001.
    if (value > 1000) return std::nullopt;
    return value;
}

}  // namespace

int codingQuality(std::string_view acceptEncoding, std::string_view coding) {
    std::optional<int> listed, anyOther;
    while (!acceptEncoding.empty()) {
        std::string_view element = nextPiece(acceptEncoding, ',');
        std::string_view name = trimmed(nextPiece(element, ';'));
        if (name.empty()) continue;
        std::optional<int> quality = 1000;
        while (!element.empty() && quality) {
            std::string_view parameter = nextPiece(element, ';');
            const std::string_view key = trimmed(nextPiece(parameter, '='));
            if (sameLetters(key, "q")) quality = qualityOf(trimmed(parameter));
        }
        if (!quality) continue;
        if (sameLetters(name, "x-gzip")) name = "gzip";
        if (sameLetters(name, coding)) {
            // The first listing wins over repeats, and a quality of 0 still counts as listed:
            // "gzip;q=0, *" gives 0 for gzip but 1000 for br.
            if (!listed) listed = quality;
        } else if (name == "*") {
            if (!anyOther) anyOther = quality;
        }
    }
    return listed ? *listed : anyOther.value_or(0);
}

bool noneMatchHits(std::string_view ifNoneMatch, std::string_view etag) {
    std::string_view rest = trimmed(ifNoneMatch);
    if (rest == "*") return true;
    while (true) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == ','))
            rest.remove_prefix(1);
        if (rest.empty()) return false;
        if (rest.substr(0, 2) == "W/") rest.remove_prefix(2);
        if (rest.empty() || rest.front() != '"') return false;
        // The closing quote ends a tag, not the next comma, because a comma may stand inside the
        // quotes.
        const auto close = rest.find('"', 1);
        if (close == std::string_view::npos) return false;
        if (rest.substr(0, close + 1) == etag) return true;
        rest.remove_prefix(close + 1);
    }
}

std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    if (forwardedFor.empty() ||
        std::find(trustedProxies.begin(), trustedProxies.end(), peer) == trustedProxies.end())
        return peer;
    // A proxy appends the address it saw, so entries before the last comma may be whatever the
    // client sent.
    const auto comma = forwardedFor.rfind(',');
    std::string_view last = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    while (!last.empty() && (last.front() == ' ' || last.front() == '\t'))
        last.remove_prefix(1);
    while (!last.empty() && (last.back() == ' ' || last.back() == '\t'))
        last.remove_suffix(1);
    // inet_pton needs a zero-terminated string, which a view into the header is not.
    const std::string candidate(last);
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, candidate.c_str(), &v4) == 1 || inet_pton(AF_INET6, candidate.c_str(), &v6) == 1)
        return candidate;
    return peer;
}

}  // namespace nimbrel::server

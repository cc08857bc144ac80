/*
 * Supplies the clock, hashing, number and UTF-8 helpers that other modules build on. Most work
 * directly on bytes and keep nothing between calls; the exception is the SHA-256 algorithm, which
 * is fetched on first use and then shared. Times start as microseconds from nowMicros, and isoTime
 * turns such a count into text.
 */
#include "server/Text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace nimbrel::server {

std::string nameKeyOf(std::string_view name) {
    std::string key(name);
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F
    // may have.
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

std::int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t nowSeconds() {
    return nowMicros() / 1000000;
}

std::string isoTime(std::int64_t micros) {
    // For 1500000 the division gives second 1 and the remainder below gives ".500000".
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[48];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06lldZ", static_cast<long long>(micros % 1000000));
    return std::string(text, n) + fraction;
}

std::string toHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Unsigned, so that the shift yields an index from 0 to 15: byte 0xAF becomes "af".
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

namespace {

struct DigestFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

// SHA-256, fetched from the library once: the lookup that EVP_sha256() makes on every use costs
// more than hashing a record.
const EVP_MD* sha256() {
    // A local static is initialised once even when several threads arrive together. If the fetch
    // fails, the built-in algorithm is used instead.
    static const std::unique_ptr<EVP_MD, DigestFree> fetched(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    return fetched ? fetched.get() : EVP_sha256();
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return toHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // Texts of different length are told apart at once; only equal lengths reach the constant-time
    // comparison.
    if (a.size() != b.size()) return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string logSafe(std::string_view text, std::size_t maxLength) {
    std::string out;
    for (const char c : text.substr(0, maxLength)) {
        const auto b = static_cast<unsigned char>(c);
        out += (b < 0x20 || b == 0x7F) ? '?' : c;
    }
    // The dots come on top of the limit, so a limit of 80 can give 83 bytes.
    if (text.size() > maxLength) out += "...";
    return out;
}

std::string numberText(double value) {
    // The bound keeps the cast well within long long: 3.0 gives "3", while 2.5 and 1e15 go on to
    // to_chars.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool isCleanUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) return false;
            ++i;
            continue;
        }
        int extra = 0;
        std::uint32_t cp = 0;
        // The lead byte tells how many bytes follow and holds the top bits of the code point. E2
        // 82 AC has two more bytes and builds up 0x2, 0x82, 0x20AC.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Refuses a sequence cut off by the end of the text, before the loop reads past it.
        if (i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Smallest code point that needs each length. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong; surrogates and values above 0x10FFFF fail too.
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

}  // namespace nimbrel::server

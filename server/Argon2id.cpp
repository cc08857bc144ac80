#include "server/Argon2id.h"

#include <argon2.h>
#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace nimbrel::server {
namespace {

constexpr std::string_view kPrefix = "$argon2id$v=19$";

// The library's allocator hooks take no context: the memory lent to the one computation that
// runs on this thread is handed over here.
thread_local std::span<std::uint8_t> lent;

int takeLent(std::uint8_t** memory, std::size_t bytes) {
    if (bytes > lent.size()) return ARGON2_MEMORY_ALLOCATION_ERROR;
    *memory = lent.data();
    return ARGON2_OK;
}

void keepLent(std::uint8_t*, std::size_t) {}

std::string base64(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// "name=123" at the front of `text`, which then starts after it.
std::optional<std::uint32_t> takeNumber(std::string_view& text, std::string_view name) {
    if (text.substr(0, name.size()) != name) return std::nullopt;
    text.remove_prefix(name.size());
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

}  // namespace

std::string phcString(const Argon2idHash& hash) {
    return std::string(kPrefix) + "m=" + std::to_string(hash.cost.memoryKiB) +
           ",t=" + std::to_string(hash.cost.passes) + ",p=" + std::to_string(hash.cost.lanes) + "$" +
           base64(hash.salt) + "$" + base64(hash.digest);
}

std::optional<Argon2idHash> parsePhc(std::string_view text) {
    if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    text.remove_prefix(kPrefix.size());
    Argon2idHash h;
    const auto m = takeNumber(text, "m=");
    const auto t = m ? takeNumber(text, ",t=") : std::nullopt;
    const auto p = t ? takeNumber(text, ",p=") : std::nullopt;
    if (!p || text.empty() || text.front() != '$') return std::nullopt;
    text.remove_prefix(1);
    const auto dollar = text.find('$');
    if (dollar == std::string_view::npos) return std::nullopt;
    auto salt = fromBase64(text.substr(0, dollar));
    auto digest = fromBase64(text.substr(dollar + 1));
    if (!salt || !digest || digest->empty() || *m > kMaxArgon2idMemoryKiB) return std::nullopt;
    h.cost = {*m, *t, *p};
    h.salt = std::move(*salt);
    h.digest = std::move(*digest);
    return h;
}

std::size_t argon2idMemoryBytes(const Argon2idCost& cost) {
    // Blocks of 1 KiB: the cost's number, rounded down to whole sync points, but never fewer than
    // two blocks per lane and sync point.
    const std::size_t least = 2u * ARGON2_SYNC_POINTS * std::max<std::uint32_t>(cost.lanes, 1);
    return std::max<std::size_t>(cost.memoryKiB, least) * 1024;
}

std::string argon2id(const Argon2idCost& cost, std::string_view secret, std::string_view salt,
                     std::size_t digestBytes, std::span<std::uint8_t> memory) {
    std::vector<std::uint8_t> out(digestBytes);
    std::string password(secret);  // the library wants a writable pointer it does not write through
    argon2_context c{};
    c.out = out.data();
    c.outlen = static_cast<std::uint32_t>(out.size());
    c.pwd = reinterpret_cast<std::uint8_t*>(password.data());
    c.pwdlen = static_cast<std::uint32_t>(password.size());
    c.salt = reinterpret_cast<std::uint8_t*>(const_cast<char*>(salt.data()));
    c.saltlen = static_cast<std::uint32_t>(salt.size());
    c.t_cost = cost.passes;
    c.m_cost = cost.memoryKiB;
    c.lanes = cost.lanes;
    c.threads = 1;  // the lanes run one after the other on this thread, with the same result
    c.version = ARGON2_VERSION_13;
    c.allocate_cbk = takeLent;
    c.free_cbk = keepLent;
    c.flags = ARGON2_DEFAULT_FLAGS;
    lent = memory;
    const int rc = argon2id_ctx(&c);
    lent = {};
    sodium_memzero(password.data(), password.size());
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("argon2id failed: ") + argon2_error_message(rc));
    return std::string(out.begin(), out.end());
}

}  // namespace nimbrel::server

#pragma once
// argon2id computed in memory that the caller lends, and its PHC string form
// ("$argon2id$v=19$m=65536,t=2,p=1$salt$digest", the form libsodium stores). Lending the memory
// lets a hasher keep its blocks from one hash to the next: mapping and unmapping 64 MiB per hash
// takes the process's memory-map lock hundreds of times a second in a burst of logins, and every
// other thread that allocates or touches new memory then waits behind it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nimbrel::server {

struct Argon2idCost {
    std::uint32_t memoryKiB = 0;
    std::uint32_t passes = 0;
    std::uint32_t lanes = 1;
};

struct Argon2idHash {
    Argon2idCost cost;
    std::string salt;    // raw bytes
    std::string digest;  // raw bytes
};

// The PHC string of a hash.
std::string phcString(const Argon2idHash& hash);
// The hash a PHC string holds; none if it is not an argon2id (version 19) string, or asks for more
// than kMaxArgon2idMemoryKiB.
std::optional<Argon2idHash> parsePhc(std::string_view text);

// The most memory a hash may ask for (4 GiB): a larger cost is refused, not allocated.
constexpr std::uint64_t kMaxArgon2idMemoryKiB = 4ull << 20;

// The bytes of memory a computation of this cost needs.
std::size_t argon2idMemoryBytes(const Argon2idCost& cost);

// The digest of `secret` with `salt`, `digestBytes` long, computed in `memory` (at least
// argon2idMemoryBytes(cost)). Throws std::runtime_error on failure.
std::string argon2id(const Argon2idCost& cost, std::string_view secret, std::string_view salt,
                     std::size_t digestBytes, std::span<std::uint8_t> memory);

}  // namespace nimbrel::server

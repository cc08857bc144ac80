/*
 * Computes and checks argon2id hashes while limiting how many run at once. hash and verify first
 * take a Slot, then a memory block, and compute without holding the mutex, which guards only the
 * count of free places and the kept blocks. The block goes back before the Slot is released, so a
 * caller waiting for the place can find it.
 */
#include "server/PasswordHasher.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "server/Argon2id.h"

namespace nimbrel::server {
namespace {

constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr std::size_t kDigestBytes = 32;
constexpr auto kBlockIdle = std::chrono::minutes(1);

}  // namespace

// Holds one of the hasher's places for the lifetime of a hash computation.
class PasswordHasher::Slot {
  public:
    explicit Slot(PasswordHasher& h) : h_(h) {
        std::unique_lock lock(h_.mutex_);
        // The predicate is checked again after each wakeup, so a spurious one, or a place taken by
        // someone else meanwhile, just waits on.
        h_.freed_.wait(lock, [this] { return h_.free_ > 0; });
        --h_.free_;
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() {
        {
            const std::lock_guard lock(h_.mutex_);
            ++h_.free_;
        }
        h_.freed_.notify_one();
    }

  private:
    PasswordHasher& h_;
};

PasswordHasher::PasswordHasher(unsigned long long ops, std::size_t memory, unsigned concurrency,
                               Blocks blocks)
    : ops_(ops), memory_(memory), blocks_(blocks) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    // Must be set before the hash below, which takes a Slot and would otherwise read an unset
    // count. hardware_concurrency may return 0, hence the minimum of 1.
    free_ = concurrency > 0 ? concurrency : std::max(1u, std::thread::hardware_concurrency());
    // Made with the configured cost, so that verifyNothing does the work of a check against a hash
    // of that cost.
    dummy_ = hash("a secret no account has");
}

PasswordHasher::Block PasswordHasher::takeBlock(std::size_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // Blocks idle too long go before the search, even one that would fit.
        std::erase_if(kept_, [&](const Block& b) { return now - b.lastUsed > kBlockIdle; });
        const auto fits =
            std::find_if(kept_.begin(), kept_.end(), [&](const Block& b) { return b.size >= bytes; });
        if (fits != kept_.end()) {
            Block b = std::move(*fits);
            kept_.erase(fits);
            return b;
        }
    }
    // Allocated and touched outside the mutex, so a large new block holds up no other caller.
    Block b{std::make_unique_for_overwrite<std::uint8_t[]>(bytes), bytes, {}};
    std::memset(b.bytes.get(), 0, bytes);
    return b;
}

void PasswordHasher::giveBack(Block block) {
    // The block is owned by the parameter, so returning here frees it.
    if (blocks_ == Blocks::Freed) return;
    block.lastUsed = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    kept_.push_back(std::move(block));
}

std::size_t PasswordHasher::keptBlocks() {
    const std::lock_guard lock(mutex_);
    return kept_.size();
}

std::string PasswordHasher::hash(std::string_view secret) {
    const Slot slot(*this);
    Argon2idHash h;
    // argon2 counts memory in KiB: 67108864 bytes become 65536. The last value is the number of
    // lanes.
    h.cost = {static_cast<std::uint32_t>(memory_ / 1024), static_cast<std::uint32_t>(ops_), 1};
    h.salt.resize(kSaltBytes);
    randombytes_buf(h.salt.data(), h.salt.size());
    Block block = takeBlock(argon2idMemoryBytes(h.cost));
    h.digest = argon2id(h.cost, secret, h.salt, kDigestBytes, {block.bytes.get(), block.size});
    giveBack(std::move(block));
    return phcString(h);
}

bool PasswordHasher::verify(const std::string& hashText, std::string_view secret) {
    const Slot slot(*this);
    const auto h = parsePhc(hashText);
    if (!h) {
        // Other algorithms libsodium can check (hashes stored before, by other means) it checks
        // itself; an argon2id string that does not parse matches nothing.
        if (hashText.rfind("$argon2id$", 0) == 0) return false;
        return crypto_pwhash_str_verify(hashText.c_str(), secret.data(), secret.size()) == 0;
    }
    std::string digest;
    try {
        Block block = takeBlock(argon2idMemoryBytes(h->cost));
        // Uses the cost, salt and digest length stored in the hash, not the current settings, so
        // hashes made under older settings still verify.
        digest = argon2id(h->cost, secret, h->salt, h->digest.size(), {block.bytes.get(), block.size});
        giveBack(std::move(block));
    } catch (const std::exception&) {
        return false;  // a cost the library refuses, or too much memory: no secret matches it
    }
    // Compares in constant time. Both digests have the same length, since the stored one set the
    // length computed.
    return sodium_memcmp(digest.data(), h->digest.data(), digest.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view secret) {
    (void)verify(dummy_, secret);
}

}  // namespace nimbrel::server

#pragma once
// argon2id hashing of passwords and user codes. At most `concurrency` hashes run at once (one per
// core by default), so a burst of logins waits instead of taking memory without bound. Each hash
// runs in a block of memory the hasher keeps for the next one (see Argon2id.h for why), or frees
// at once when told to; a kept block left unused for a minute is given back at the next hash.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

class PasswordHasher final {
  public:
    // What becomes of a hash's block of memory: kept for the next hashes (a server that sees
    // bursts of logins), or freed once the hash is done (a server that sees a login now and then,
    // where a kept block would stay for good).
    enum class Blocks { Kept, Freed };
    PasswordHasher(unsigned long long ops, std::size_t memory, unsigned concurrency,
                   Blocks blocks = Blocks::Kept);

    // An argon2id hash string in libsodium's form (with its own salt and cost). Throws on failure.
    std::string hash(std::string_view secret);
    // True when the secret matches the hash string.
    bool verify(const std::string& hashText, std::string_view secret);
    // Spends the time a verify would, for logins of unknown names, so timing tells nothing.
    void verifyNothing(std::string_view secret);

    // Blocks of memory kept for the next hashes.
    std::size_t keptBlocks();

  private:
    class Slot;
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
        std::chrono::steady_clock::time_point lastUsed;
    };
    // A kept block of at least `bytes` (or a new one, touched once so that later hashes fault no
    // page in), and its return.
    Block takeBlock(std::size_t bytes);
    void giveBack(Block block);

    unsigned long long ops_;
    std::size_t memory_;
    Blocks blocks_;
    unsigned free_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Block> kept_;  // guarded by mutex_
    std::string dummy_;
};

}  // namespace nimbrel::server

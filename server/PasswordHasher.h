#pragma once
// argon2id hashing of passwords and user codes. At most `concurrency` hashes run at once (one per
// core by default), so a burst of logins waits instead of taking memory without bound.

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace nimbrel::server {

class PasswordHasher final {
  public:
    PasswordHasher(unsigned long long ops, std::size_t memory, unsigned concurrency);

    // A libsodium argon2id hash string (with its own salt and cost). Throws on failure.
    std::string hash(std::string_view secret);
    // True when the secret matches the hash string.
    bool verify(const std::string& hashText, std::string_view secret);
    // Spends the time a verify would, for logins of unknown names, so timing tells nothing.
    void verifyNothing(std::string_view secret);

  private:
    class Slot;
    unsigned long long ops_;
    std::size_t memory_;
    unsigned free_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::string dummy_;
};

}  // namespace nimbrel::server

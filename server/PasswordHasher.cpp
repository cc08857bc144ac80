#include "server/PasswordHasher.h"

#include <sodium.h>

#include <stdexcept>
#include <thread>

namespace nimbrel::server {

// Holds one of the hasher's places for the lifetime of a hash computation.
class PasswordHasher::Slot {
  public:
    explicit Slot(PasswordHasher& h) : h_(h) {
        std::unique_lock lock(h_.mutex_);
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

PasswordHasher::PasswordHasher(unsigned long long ops, std::size_t memory, unsigned concurrency)
    : ops_(ops), memory_(memory) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    free_ = concurrency > 0 ? concurrency : std::max(1u, std::thread::hardware_concurrency());
    dummy_ = hash("a secret no account has");
}

std::string PasswordHasher::hash(std::string_view secret) {
    const Slot slot(*this);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), ops_, memory_,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool PasswordHasher::verify(const std::string& hashText, std::string_view secret) {
    const Slot slot(*this);
    return crypto_pwhash_str_verify(hashText.c_str(), secret.data(), secret.size()) == 0;
}

void PasswordHasher::verifyNothing(std::string_view secret) {
    (void)verify(dummy_, secret);
}

}  // namespace nimbrel::server

#pragma once
// The client's message cipher: AES-256-CBC with PKCS#5 padding, a fresh random IV in front of
// every ciphertext, Base64 around the whole. The key is the game key's UTF-8 bytes (32 of them).
// Each research-server session holds its own.

#include <optional>
#include <string>
#include <string_view>

#include "proto/Cipher.h"

namespace nimbrel {

class LMCrypto final {
  public:
    // Throws std::invalid_argument when the key is not 32 bytes long. A later Init replaces the key.
    void Init(std::string_view key);
    bool IsInitialized() const { return cipher_.has_value(); }
    // Throws std::logic_error before Init.
    std::string Encrypt(std::string_view text) const;
    // An empty text gives the empty text without touching the cipher. Otherwise throws
    // std::logic_error before Init and std::runtime_error for text that does not decrypt.
    std::string Decrypt(std::string_view text) const;

  private:
    const proto::Cipher& initialised() const;
    std::optional<proto::Cipher> cipher_;
};

}  // namespace nimbrel

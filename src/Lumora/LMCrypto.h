#pragma once
// The client's message cipher: AES-256-CBC with PKCS#5 padding, a fresh random IV in front of
// every ciphertext, Base64 around the whole. The key is the game key's UTF-8 bytes (32 of them).

#include <string>
#include <string_view>

namespace nimbrel {

class LMCrypto final {
  public:
    LMCrypto() = delete;

    // Throws std::invalid_argument when the key is not 32 bytes long. A later Init replaces the key.
    static void Init(std::string_view key);
    static bool IsInitialized();
    // Throws std::logic_error before Init.
    static std::string Encrypt(std::string_view text);
    // An empty text gives the empty text without touching the cipher. Otherwise throws
    // std::logic_error before Init and std::runtime_error for text that does not decrypt.
    static std::string Decrypt(std::string_view text);
};

}  // namespace nimbrel

#pragma once
// The message cipher of the research protocol: AES-256-CBC with PKCS#5 padding. Each message is
// sent as Base64(IV || ciphertext), with a fresh random 16-byte IV per message.

#include <optional>
#include <string>
#include <string_view>

namespace proto {

enum class Padding { None, Pkcs5 };

// Raw AES-256-CBC over bytes. The key must be 32 bytes and the IV 16; with Padding::None the input
// length must be a multiple of 16. Returns nullopt on bad sizes or, when decrypting, bad padding.
std::optional<std::string> aes256CbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain,
                                            Padding padding);
std::optional<std::string> aes256CbcDecrypt(std::string_view key, std::string_view iv,
                                            std::string_view cipher, Padding padding);

class Cipher final {
  public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kIvSize = 16;

    // The key text's UTF-8 bytes are the AES key; it must be exactly 32 bytes long.
    static std::optional<Cipher> create(std::string_view key);

    // Base64 of a random IV followed by the padded ciphertext of the text's bytes.
    std::string encrypt(std::string_view plain) const;

    // The inverse of encrypt. An empty text decrypts to the empty text; bad Base64, a message
    // shorter than IV plus one block, a length not a whole number of blocks or bad padding give nullopt.
    std::optional<std::string> decrypt(std::string_view text) const;

    // decrypt for a server that must not show whether the padding was right: the padding is
    // checked in constant time, and the text comes back either way (without its padding when
    // that was right, without its last byte when not), so that what is done with it next takes
    // the same time. nullopt only for what decrypt refuses before decrypting.
    struct Opened {
        std::string text;
        bool paddingOk = false;
    };
    std::optional<Opened> open(std::string_view text) const;

  private:
    explicit Cipher(std::string key) : key_(std::move(key)) {}
    std::string key_;
};

// Fills a buffer with cryptographically secure random bytes; throws std::runtime_error on failure.
std::string randomBytes(std::size_t count);

}  // namespace proto

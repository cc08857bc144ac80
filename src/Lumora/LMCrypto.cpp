/*
 * Keeps a cipher that exists only after a successful Init; Encrypt, and Decrypt for non-empty
 * text, reach it through one checked accessor.
 */
#include "src/Lumora/LMCrypto.h"

#include <stdexcept>

namespace nimbrel {

const proto::Cipher& LMCrypto::initialised() const {
    if (!cipher_) throw std::logic_error("LMCrypto used before Init");
    return *cipher_;
}

void LMCrypto::Init(std::string_view key) {
    // Built in a local first, so a rejected key throws while the cipher of an earlier Init stays
    // in place.
    auto c = proto::Cipher::create(key);
    if (!c) throw std::invalid_argument("the game key must be 32 bytes long");
    cipher_ = std::move(c);
}

std::string LMCrypto::Encrypt(std::string_view text) const {
    return initialised().encrypt(text);
}

std::string LMCrypto::Decrypt(std::string_view text) const {
    if (text.empty()) return {};
    auto plain = initialised().decrypt(text);
    if (!plain) throw std::runtime_error("the data does not decrypt with the game key");
    return std::move(*plain);
}

}  // namespace nimbrel

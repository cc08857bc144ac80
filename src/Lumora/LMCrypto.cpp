#include "src/Lumora/LMCrypto.h"

#include <optional>
#include <stdexcept>

#include "proto/Cipher.h"

namespace nimbrel {

namespace {
std::optional<proto::Cipher>& cipher() {
    static std::optional<proto::Cipher> c;
    return c;
}

const proto::Cipher& initialised() {
    if (!cipher()) throw std::logic_error("LMCrypto used before Init");
    return *cipher();
}
}  // namespace

void LMCrypto::Init(std::string_view key) {
    auto c = proto::Cipher::create(key);
    if (!c) throw std::invalid_argument("the game key must be 32 bytes long");
    cipher() = std::move(c);
}

bool LMCrypto::IsInitialized() {
    return cipher().has_value();
}

std::string LMCrypto::Encrypt(std::string_view text) {
    return initialised().encrypt(text);
}

std::string LMCrypto::Decrypt(std::string_view text) {
    if (text.empty()) return {};
    auto plain = initialised().decrypt(text);
    if (!plain) throw std::runtime_error("the data does not decrypt with the game key");
    return std::move(*plain);
}

}  // namespace nimbrel

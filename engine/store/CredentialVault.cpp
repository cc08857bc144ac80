/*
 * Supplies the vault that keeps nothing, which also serves as the fallback where a platform has no
 * credential store.
 */
#include "engine/store/CredentialVault.h"

namespace engine {

namespace {

class NoVault final : public CredentialVault {
  public:
    bool available() const override { return false; }
    std::optional<std::string> load(const std::string&) override { return std::nullopt; }
    bool store(const std::string&, const std::string&) override { return false; }
    // True because nothing is kept under the key afterwards, which is what erase() promises.
    bool erase(const std::string&) override { return true; }
};

}  // namespace

std::unique_ptr<CredentialVault> CredentialVault::none() {
    return std::make_unique<NoVault>();
}

}  // namespace engine

#pragma once
// Protected storage for secrets (a remembered password): the platform's credential store, the
// Secret Service on the session bus on Linux. Secrets are kept under an application name and a
// key. Where no such store is reachable the vault holds nothing: load() finds nothing and
// store() refuses, so a secret is never written anywhere else.

#include <memory>
#include <optional>
#include <string>

namespace engine {

class CredentialVault {
  public:
    virtual ~CredentialVault() = default;
    // True when secrets can be kept.
    virtual bool available() const = 0;
    virtual std::optional<std::string> load(const std::string& key) = 0;
    // False when the secret could not be kept (said on stderr unless the vault is unavailable).
    virtual bool store(const std::string& key, const std::string& secret) = 0;
    // Removes the secret; true when none is kept under the key afterwards.
    virtual bool erase(const std::string& key) = 0;

    // The platform's vault for `application`, or one that holds nothing when there is none
    // (no session bus, no Secret Service on it).
    static std::unique_ptr<CredentialVault> platform(std::string application);
    // A vault that holds nothing.
    static std::unique_ptr<CredentialVault> none();
};

}  // namespace engine

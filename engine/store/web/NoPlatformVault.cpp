#include "engine/store/CredentialVault.h"

namespace engine {

// A browser has no store for secrets that a page can trust: the password is never remembered
// (not in IndexedDB, local storage or a cookie); the name is, by the login memory.
std::unique_ptr<CredentialVault> CredentialVault::platform(std::string) {
    return none();
}

}  // namespace engine

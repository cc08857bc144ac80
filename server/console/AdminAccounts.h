#pragma once
// The study console's administrators: accounts of their own (not players), each a name and an
// argon2id password hash, made on the command line with add-admin.

#include <cstdint>
#include <optional>
#include <string>

#include "server/PasswordHasher.h"
#include "server/Settings.h"
#include "server/Store.h"

namespace nimbrel::server {

// Adds an administrator. Throws std::invalid_argument for a bad or taken name or a password
// shorter than settings.minNewPasswordLength.
void addAdmin(Store& db, const Settings& settings, const std::string& name, const std::string& password);

struct Admin {
    std::int64_t id = 0;
    std::string name;
};

// The administrator with this name and password, or nullopt. An unknown name costs the same hash
// time as a wrong password.
std::optional<Admin> checkAdmin(Store& db, PasswordHasher& hasher, const std::string& name,
                                const std::string& password);

}  // namespace nimbrel::server

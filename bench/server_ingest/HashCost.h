#pragma once
// The argon2id cost of password hashes in the server under test, as --hash-cost names it.

#include <optional>
#include <string>

#include "server/Settings.h"

namespace ingest {

enum class HashCost {
    Minimal,      // libsodium's least: logins are not what is measured
    Interactive,  // the server's default, what a deployment uses
};

const char* nameOf(HashCost cost);
std::optional<HashCost> hashCostNamed(const std::string& name);

// The server's settings for a bench: the given hash cost, and no log lines.
nimbrel::server::Settings benchSettings(HashCost cost);

}  // namespace ingest

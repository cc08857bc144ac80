#include "HashCost.h"

#include <array>
#include <utility>

namespace ingest {
namespace {

constexpr std::array<std::pair<HashCost, const char*>, 2> kNames = {{
    {HashCost::Minimal, "minimal"},
    {HashCost::Interactive, "interactive"},
}};

}  // namespace

const char* nameOf(HashCost cost) {
    for (const auto& [c, name] : kNames)
        if (c == cost) return name;
    return "?";
}

std::optional<HashCost> hashCostNamed(const std::string& name) {
    for (const auto& [c, n] : kNames)
        if (name == n) return c;
    return std::nullopt;
}

nimbrel::server::Settings benchSettings(HashCost cost) {
    nimbrel::server::Settings settings;  // its hash cost is the interactive one
    if (cost == HashCost::Minimal) {
        settings.hashOps = crypto_pwhash_OPSLIMIT_MIN;
        settings.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
    }
    settings.log = [](std::string_view) {};
    // Every player of the load comes from 127.0.0.1, as behind a load balancer.
    settings.maxConnectionsPerAddress = 8192;
    return settings;
}

}  // namespace ingest

#pragma once
// What the store holds after a run, against what the server acknowledged: every acknowledged
// record must be stored, and no record twice.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace ingest {

// How many rows of the events table hold each record id.
using StoredCounts = std::unordered_map<std::int64_t, std::size_t>;

// Reads the events table of the store at `location` (opened once the server has stopped).
StoredCounts storedRecords(const std::string& location);

struct Reconciliation {
    std::size_t lost = 0;                  // acknowledged, but not stored
    std::size_t storedTwice = 0;           // records stored more than once
    std::size_t unacknowledgedStored = 0;  // stored though no answer said so (a request cut off by a crash)
};

Reconciliation reconcile(const std::vector<std::int64_t>& acknowledged, const StoredCounts& stored);

// Problems the engine's own check finds: SQLite's integrity_check, or on PostgreSQL amcheck's heap
// and B-tree checks of the schema's tables. nullopt with `why` set when the check could not run.
std::optional<std::size_t> integrityProblems(const std::string& location, std::string& why);

}  // namespace ingest

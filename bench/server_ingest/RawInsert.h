#pragma once
// The ceiling the server's ingest is compared with: the same events rows inserted straight into
// a store of the same setup (SQLite in WAL mode with synchronous=FULL), one prepared statement,
// all in one transaction.

#include <cstddef>
#include <filesystem>

namespace ingest {

// Rows per second, inserting `rows` records into a new store in `dir`.
double rawInsertRate(const std::filesystem::path& dir, std::size_t rows);

}  // namespace ingest

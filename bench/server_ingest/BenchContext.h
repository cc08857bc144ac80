#pragma once
// What every scenario of one run shares: its temporary folder, the prepared SQLite study each
// SQLite scenario starts from a copy of, and the PostgreSQL database once one is needed.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "PgCluster.h"

namespace ingest {

class BenchContext final {
  public:
    // Players and arrivals in the prepared SQLite study.
    static constexpr std::size_t kPlayers = 1000;
    static constexpr std::size_t kArrivals = 200;

    // Prepares the study in a new temporary folder, removed again at the end.
    BenchContext();
    ~BenchContext();
    BenchContext(const BenchContext&) = delete;
    BenchContext& operator=(const BenchContext&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    // A copy of the prepared study, as a location for Store::open.
    std::string freshSqlite(const std::string& name) const;
    // Started on first use; throws std::runtime_error (then and on every later call) without one.
    PgCluster& postgres();

  private:
    std::filesystem::path dir_;
    std::filesystem::path template_;
    std::unique_ptr<PgCluster> pg_;
    std::optional<std::string> pgFailure_;
};

}  // namespace ingest

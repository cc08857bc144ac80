#pragma once
// A PostgreSQL database for the run: the one NIMBREL_BENCH_PG_URL names, or a throw-away cluster
// on 127.0.0.1 (scripts/pg-test-cluster), stopped again at the end.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace ingest {

class PgCluster final {
  public:
    // Throws std::runtime_error when no database can be had.
    explicit PgCluster(std::filesystem::path state);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // A new, empty schema, as a location for Store::open. The name is one of the bench's own.
    std::string freshSchema(const std::string& name);
    // The cluster's server process, when this run started the cluster.
    std::optional<pid_t> postmaster() const;

  private:
    std::filesystem::path state_;
    std::string uri_;
    bool started_ = false;
};

}  // namespace ingest

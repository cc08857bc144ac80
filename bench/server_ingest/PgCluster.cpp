/*
 * Provides a PostgreSQL server, either one named by an environment variable or a cluster that a
 * script starts in the state directory. started_ tells the two apart: only a cluster started here
 * is stopped at the end and has a postmaster to look up.
 */
#include "PgCluster.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "ChildCommand.h"
#include "server/Postgres.h"

namespace ingest {
namespace {

std::string clusterScript() {
    return std::string(NIMBREL_SOURCE_DIR) + "/scripts/pg-test-cluster";
}

}  // namespace

PgCluster::PgCluster(std::filesystem::path state) : state_(std::move(state)) {
    if (const char* url = std::getenv("NIMBREL_BENCH_PG_URL"); url && *url) {
        uri_ = url;
        return;
    }
    if (runCommand({clusterScript(), "start", state_.string()}, true) != 0)
        throw std::runtime_error("the PostgreSQL cluster did not start");
    started_ = true;
    std::ifstream in(state_ / "url");
    if (!std::getline(in, uri_) || uri_.empty())
        throw std::runtime_error("the PostgreSQL cluster left no URL");
}

PgCluster::~PgCluster() {
    if (started_ && runCommand({clusterScript(), "stop", state_.string()}, true) != 0)
        std::fprintf(stderr, "bench_server_ingest: stopping the PostgreSQL cluster failed\n");
}

std::string PgCluster::freshSchema(const std::string& name) {
    // Drops whatever an earlier run left in a schema of this name. The name enters both SQL and
    // URI as it is, so it must be a plain identifier.
    nimbrel::server::PgConnection(uri_).exec("DROP SCHEMA IF EXISTS " + name + " CASCADE; CREATE SCHEMA " +
                                             name);
    // A URI ending in "/db" gets "?options=...", one ending in "/db?a=b" gets "&options=..."; %3D
    // is the encoded "=" inside the option's value.
    return uri_ + (uri_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + name;
}

std::optional<pid_t> PgCluster::postmaster() const {
    if (!started_) return std::nullopt;
    std::ifstream dir(state_ / "datadir");
    std::string data;
    if (!std::getline(dir, data)) return std::nullopt;
    std::ifstream pidFile(std::filesystem::path(data) / "db" / "postmaster.pid");
    long pid = 0;
    // Zero or a negative number would address a process group if passed to kill(), so neither is
    // returned.
    if (!(pidFile >> pid) || pid <= 0) return std::nullopt;
    return static_cast<pid_t>(pid);
}

}  // namespace ingest

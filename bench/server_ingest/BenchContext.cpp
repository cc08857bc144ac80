#include "BenchContext.h"

#include <random>
#include <stdexcept>

#include "Study.h"

namespace ingest {

namespace fs = std::filesystem;

BenchContext::BenchContext()
    : dir_(fs::temp_directory_path() / ("nimbrel-bench-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(dir_);
    template_ = dir_ / "study.sqlite";
    prepareStudy(template_.string(), kPlayers, kArrivals);
}

BenchContext::~BenchContext() {
    pg_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string BenchContext::freshSqlite(const std::string& name) const {
    const fs::path copy = dir_ / (name + ".sqlite");
    fs::copy_file(template_, copy, fs::copy_options::overwrite_existing);
    // The store checkpoints its log when it closes; should one be left, it belongs to the copy.
    const fs::path log = template_.string() + "-wal";
    if (fs::exists(log)) fs::copy_file(log, copy.string() + "-wal", fs::copy_options::overwrite_existing);
    return copy.string();
}

PgCluster& BenchContext::postgres() {
    if (pg_) return *pg_;
    if (pgFailure_) throw std::runtime_error(*pgFailure_);
    try {
        pg_ = std::make_unique<PgCluster>(dir_ / "pg-state");
    } catch (const std::exception& e) {
        pgFailure_ = e.what();
        throw;
    }
    return *pg_;
}

}  // namespace ingest

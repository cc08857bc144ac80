#include "server/Store.h"

#include "server/PgStore.h"
#include "server/SqliteStore.h"

namespace nimbrel::server {

bool Store::isPostgresLocation(const std::string& location) {
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Store> Store::open(const std::string& location, Mode mode) {
    if (isPostgresLocation(location)) return PgStore::open(location, mode);
    return SqliteStore::open(location, mode);
}

}  // namespace nimbrel::server

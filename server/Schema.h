#pragma once
// The database layout of the research server, written once for both engines.

#include "server/Connection.h"

namespace nimbrel::server {

enum class Dialect { Sqlite, Postgres };

// Creates every table and index of a new database, and marks it with the schema version.
void createSchema(Connection& c, Dialect dialect);

// Brings a database of an older schema version up to the current one, in one transaction.
// Throws StoreError unless the database holds this server's schema at this or an older version.
void openSchema(Connection& c, Dialect dialect);

// True when a PostgreSQL database (its current schema) holds none of this server's tables yet.
bool isEmptyDatabase(Connection& c);

}  // namespace nimbrel::server

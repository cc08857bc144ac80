#pragma once
// The database layout of the research server.

#include "server/Sqlite.h"

namespace nimbrel::server {

// Creates every table and index of a new database.
void createSchema(Connection& c);

// Throws StoreError unless the database holds this server's schema at the current version.
void checkSchema(Connection& c);

}  // namespace nimbrel::server

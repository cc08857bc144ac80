#pragma once
// The store under its former name, for code that still includes this header.

#include "server/Store.h"

namespace nimbrel::server {

using Database = Store;

}  // namespace nimbrel::server

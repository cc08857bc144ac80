#pragma once
// The server under test, as the child process runs it (`bench_server_ingest --serve LOCATION
// [--hash-cost minimal|interactive]`): the real Api and HttpServer over the store at LOCATION, on
// a free 127.0.0.1 port that it prints as its first line of output, until its standard input
// closes.

#include <string>

#include "HashCost.h"

namespace ingest {

int serveChild(const std::string& location, HashCost cost);

}  // namespace ingest

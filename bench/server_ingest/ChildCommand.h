#pragma once
// Running another program (a helper script) with an argument list, never through a shell, so no
// argument is ever read as shell syntax. The child gets none of this process's open files but
// its standard streams: a daemon it leaves behind holds none of the load generator's sockets.

#include <sys/types.h>

#include <string>
#include <vector>

namespace ingest {

// Runs argv[0] (a path) with its arguments and waits; returns its exit status, or -1 when it did
// not run or was killed. The child's standard output goes to /dev/null when quiet.
int runCommand(const std::vector<std::string>& argv, bool quiet);

// In a freshly forked child, before exec: closes every descriptor above standard error.
void closeInheritedFiles();

}  // namespace ingest

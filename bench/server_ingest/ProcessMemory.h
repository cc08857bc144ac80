#pragma once
// A process's memory as Linux reports it in /proc/<pid>/status.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace ingest {

struct ProcessMemory {
    std::uint64_t residentBytes = 0;  // VmRSS: resident now
    std::uint64_t peakBytes = 0;      // VmHWM: the most it has been resident
};

// From the text of a status file; nullopt when it holds neither line.
std::optional<ProcessMemory> parseProcessStatus(std::string_view status);
// Of a running process; nullopt once it is gone.
std::optional<ProcessMemory> processMemory(pid_t pid);

}  // namespace ingest

/*
 * Reads a process's status text from /proc in one go and picks two memory figures out of it,
 * converted from kB to bytes.
 */
#include "ProcessMemory.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace ingest {
namespace {

// The kB figure of a line "Name:   1234 kB".
std::optional<std::uint64_t> kilobytesAfter(std::string_view status, std::string_view name) {
    const auto at = status.find(name);
    if (at == std::string_view::npos) return std::nullopt;
    auto p = status.data() + at + name.size();
    const auto end = status.data() + status.size();
    while (p < end && (*p == ' ' || *p == '\t'))
        ++p;
    std::uint64_t kb = 0;
    const auto [stop, ec] = std::from_chars(p, end, kb);
    // No digits after the blanks, or a number too big for 64 bits, gives no figure.
    if (ec != std::errc() || stop == p) return std::nullopt;
    // "VmRSS:   1234 kB" gives 1234 * 1024 = 1263616 bytes.
    return kb * 1024;
}

}  // namespace

std::optional<ProcessMemory> parseProcessStatus(std::string_view status) {
    // The leading newline ties the name to the start of a line.
    const auto rss = kilobytesAfter(status, "\nVmRSS:");
    const auto hwm = kilobytesAfter(status, "\nVmHWM:");
    // Both figures are needed.
    if (!rss || !hwm) return std::nullopt;
    return ProcessMemory{*rss, *hwm};
}

std::optional<ProcessMemory> processMemory(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return parseProcessStatus(text.str());
}

}  // namespace ingest

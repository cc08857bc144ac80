#pragma once
// The playtest: `nimbrel --playtest N --autopilot-skill S` plays N games headless in the human
// mode of skill S, then prints the playtest report of their records and writes it as JSON.
// `nimbrel --playtest-report events.jsonl` makes the same report from records kept earlier.

#include <filesystem>
#include <optional>
#include <ostream>

#include "src/app/LaunchOptions.h"

namespace nimbrel {

// Returns the program's exit status.
int playtest(LaunchOptions options, std::ostream& out);
int playtestReport(const std::filesystem::path& events, const std::optional<std::filesystem::path>& jsonOut,
                   std::ostream& out);

}  // namespace nimbrel

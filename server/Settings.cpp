/*
 * Builds a log sink that puts the UTC time before each line and writes it to standard error, under
 * one static mutex that keeps concurrent lines whole.
 */
#include "server/Settings.h"

#include <ctime>
#include <iostream>
#include <mutex>
#include <string>

namespace nimbrel::server {

LogSink stderrLog() {
    return [](std::string_view line) {
        static std::mutex mutex;
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
        const std::lock_guard lock(mutex);
        std::cerr << stamp << ' ' << line << '\n';
    };
}

}  // namespace nimbrel::server

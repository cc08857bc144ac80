#pragma once
// A stand-in for the research server's logging call that keeps every gameplay record sent, as
// "<event>" or "<event> <data text>", and the full records for closer checks.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "src/Logger.h"
#include "src/Lumora/ILMLogging.h"

namespace nimbrel::testing {

class RecordingLogging final : public ILMLogging {
  public:
    RecordingLogging() { Logger::setLogging(this); }
    ~RecordingLogging() override { Logger::setLogging(nullptr); }
    RecordingLogging(const RecordingLogging&) = delete;
    RecordingLogging& operator=(const RecordingLogging&) = delete;

    void LogData(double, double, std::int32_t, std::int32_t eventID, std::optional<std::string>,
                 std::optional<double>, std::optional<double>, std::optional<double>,
                 std::optional<nlohmann::json> data, std::optional<nlohmann::json>, LMSuccessCallback,
                 LMFailureCallback) override {
        std::string line = std::to_string(eventID);
        if (data && data->contains("Data")) line += " " + (*data)["Data"].get<std::string>();
        lines.push_back(line);
        records.push_back(data ? *data : nlohmann::json{});
        events.push_back(static_cast<std::uint32_t>(eventID));
    }
    void clear() {
        lines.clear();
        records.clear();
        events.clear();
    }

    std::vector<std::string> lines;
    std::vector<nlohmann::json> records;
    std::vector<std::uint32_t> events;
};

}  // namespace nimbrel::testing

#pragma once
// Gameplay records sent to the research server. Allowed only while logged in with game logging
// enabled (and anonymous logging too, for an anonymous login).

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "src/Lumora/LMCallbacks.h"
#include "src/Lumora/LMRecordData.h"

namespace nimbrel {

class ILMLogging {
  public:
    virtual ~ILMLogging() = default;
    // `timestamp` is device UTC seconds (the login's time delta is added); `levelTime` seconds.
    // Optional values are sent only when given.
    virtual void LogData(double timestamp, double levelTime, std::int32_t level, std::int32_t eventID,
                         std::optional<std::string> actor = std::nullopt,
                         std::optional<double> positionX = std::nullopt,
                         std::optional<double> positionY = std::nullopt,
                         std::optional<double> positionZ = std::nullopt,
                         std::optional<nlohmann::json> data = std::nullopt,
                         std::optional<nlohmann::json> subEvents = std::nullopt,
                         LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) = 0;
    // The same call for a record whose data is written as JSON only when it is serialised: no
    // actor, no z position, no sub-events. By default its JSON is made here and handed to
    // LogData; the data is never changed, so it may be kept and shared.
    virtual void LogRecord(double timestamp, double levelTime, std::int32_t level, std::int32_t eventID,
                           std::optional<double> positionX, std::optional<double> positionY,
                           std::shared_ptr<const LMRecordData> data, LMSuccessCallback onSuccess = {},
                           LMFailureCallback onFailure = {}) {
        LogData(timestamp, levelTime, level, eventID, std::nullopt, positionX, positionY, std::nullopt,
                data ? std::optional(data->ToJson()) : std::nullopt, std::nullopt, std::move(onSuccess),
                std::move(onFailure));
    }
};

}  // namespace nimbrel

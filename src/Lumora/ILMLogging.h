#pragma once
// Gameplay records sent to the research server. Allowed only while logged in with game logging
// enabled (and anonymous logging too, for an anonymous login).

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "src/Lumora/LMCallbacks.h"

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
};

}  // namespace nimbrel

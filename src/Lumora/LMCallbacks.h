#pragma once
// The callbacks of the server operations. Every operation takes an optional success callback and
// an optional failure callback (empty std::function = none); they run on the game's thread.

#include <functional>
#include <utility>
#include <variant>

#include "src/Lumora/LMErrorEvent.h"
#include "src/Lumora/LMXmlElement.h"
#include "src/Lumora/ServerResponse/LMGameStatus.h"
#include "src/Lumora/ServerResponse/LMLogin.h"
#include "src/Lumora/ServerResponse/LMVariables.h"

namespace nimbrel {

using LMFailureCallback = std::function<void(const LMErrorEvent&)>;
using LMSuccessCallback = std::function<void()>;
using LMStatusCallback = std::function<void(const LMGameStatus&)>;
using LMLoginCallback = std::function<void(const LMGameStatus&, const LMLogin&)>;
using LMVariablesCallback = std::function<void(const LMVariables&)>;
using LMElementCallback = std::function<void(const LMXmlElement&)>;

// What a finished request hands its caller's success callback.
using LMCallResult =
    std::variant<std::monostate, LMGameStatus, std::pair<LMGameStatus, LMLogin>, LMVariables, LMXmlElement>;
using LMClientSuccess = std::function<void(const LMCallResult&)>;

}  // namespace nimbrel

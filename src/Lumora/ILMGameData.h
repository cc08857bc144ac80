#pragma once
// Per-player game data on the research server. Requires a registered login. Throws LMError with
// MSG_GDInvalidArgs when the set has a member "index" or "format" that holds a value.

#include "src/Lumora/LMCallbacks.h"

namespace nimbrel {

class ILMGameData {
  public:
    virtual ~ILMGameData() = default;
    // Fetches the named variables; the callback gets the values found.
    virtual void Fetch(const LMVariables& variables, LMVariablesCallback onSuccess = {},
                       LMFailureCallback onFailure = {}) = 0;
    virtual void Store(const LMVariables& variables, LMSuccessCallback onSuccess = {},
                       LMFailureCallback onFailure = {}) = 0;
    virtual void Delete(const LMVariables& variables, LMSuccessCallback onSuccess = {},
                        LMFailureCallback onFailure = {}) = 0;
};

}  // namespace nimbrel

#pragma once
// The research server's high-score table. Requires a registered login.

#include <cstdint>
#include <optional>
#include <string>

#include "src/Lumora/LMCallbacks.h"

namespace nimbrel {

class ILMHighScores {
  public:
    virtual ~ILMHighScores() = default;
    virtual void SubmitScore(double score, std::optional<std::string> tag = std::nullopt,
                             LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) = 0;
    // The callback gets the result element: Rank, Highscores (Highscore/Score, best first) and
    // ContextScores (ContextScore/Score around the player's own).
    virtual void GetScoreList(std::uint32_t limit, std::uint32_t contextLimit,
                              std::optional<std::string> tag = std::nullopt, LMElementCallback onSuccess = {},
                              LMFailureCallback onFailure = {}) = 0;
};

}  // namespace nimbrel

#pragma once
// Surveys put to the player by the research server. Requires a registered login.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "src/Lumora/LMCallbacks.h"

namespace nimbrel {

class ILMSurvey {
  public:
    virtual ~ILMSurvey() = default;
    // The callback gets the survey element: SurveyInstanceID, SurveyID and Questions.
    virtual void GetSurvey(const std::string& tag, LMElementCallback onSuccess = {},
                           LMFailureCallback onFailure = {}) = 0;
    // `answers` is a list of {QuestionID, Answer, Skip} objects.
    virtual void SubmitAnswers(std::int32_t surveyInstanceID, const nlohmann::json& answers,
                               LMSuccessCallback onSuccess = {}, LMFailureCallback onFailure = {}) = 0;
};

}  // namespace nimbrel

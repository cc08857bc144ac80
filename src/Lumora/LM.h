#pragma once
// Names shared by the research-server client and its callers: platforms and survey types.

#include <string_view>

namespace nimbrel {

struct LM {
    static constexpr std::string_view Platform_Web = "Web";
    static constexpr std::string_view Platform_iOS = "iOS";
    static constexpr std::string_view Platform_Android = "Android";

    static constexpr std::string_view SurveyType_SingleChoice = "SingleChoice";
    static constexpr std::string_view SurveyType_MultipleChoice = "MultipleChoice";
    static constexpr std::string_view SurveyType_Slider = "Slider";
};

}  // namespace nimbrel

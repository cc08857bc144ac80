#pragma once
// Survey definitions written by researchers, in the shape the game's survey dialogs read:
//
//   <Survey Tag="after-tutorial">
//     <Questions>
//       <Question ID="q1" Type="SingleChoice" CanClose="0">
//         <Prompt>How did you like flying?</Prompt>
//         <Options><Option ID="1">A lot</Option><Option ID="2">Not much</Option></Options>
//       </Question>
//       <Question ID="q2" Type="MultipleChoice">...same Options, up to five...</Question>
//       <Question ID="q3" Type="Slider">
//         <Prompt>How hard was it?</Prompt>
//         <MinValue>1</MinValue><MaxValue>5</MaxValue>
//         <MinValueText>Easy</MinValueText><MaxValueText>Hard</MaxValueText>
//       </Question>
//     </Questions>
//   </Survey>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::server {

struct SurveyQuestion {
    std::string id;
    std::string type;  // "SingleChoice", "MultipleChoice" or "Slider"
};

struct SurveyDefinition {
    std::string tag;
    std::string questionsXml;  // the <Questions> element, as delivered to players
    std::vector<SurveyQuestion> questions;
};

// Reads and checks a definition. Throws std::invalid_argument saying what is wrong. A non-empty
// tagOverride replaces the file's Tag attribute.
SurveyDefinition parseSurvey(std::string_view xml, const std::string& tagOverride = {});

}  // namespace nimbrel::server

/*
 * Checks a survey written as XML and turns it into a tag, a list of question IDs and types, and
 * the text of its Questions element. parseSurvey walks the document from the root down and sends
 * each question to the check for its type. The first problem found ends the work through bad(),
 * which throws, so a caller gets either a complete definition or one message naming the faulty
 * place.
 */
#include "server/Survey.h"

#include <charconv>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "proto/Envelope.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

// The refusal messages spell out both limits in words or digits, so they must change together with
// these constants.
constexpr std::size_t kMaxOptions = 5;
// Counts steps, not positions: a slider from 1 to 101 spans 100 steps and passes, one from 0 to
// 101 is refused.
constexpr long kMaxSliderSteps = 100;

[[noreturn]] void bad(const std::string& what) {
    throw std::invalid_argument(what);
}

// from_chars skips no blanks and stops at the first character that does not fit, so comparing end
// with the end of the text refuses "3.5" and "5 ". A number too large for long is reported through
// ec.
long integerText(const pugi::xml_node& node, const std::string& where) {
    const std::string text = node.text().as_string();
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        bad(where + " must be a whole number, not \"" + text + "\"");
    return value;
}

void checkText(const std::string& text, std::size_t max, const std::string& where) {
    if (text.size() > max || !isCleanUtf8(text)) bad(where + " is too long or not readable text");
}

void checkChoices(const pugi::xml_node& q, const std::string& where) {
    const auto options = q.child("Options");
    if (!options) bad(where + " has no Options");
    // IDs are compared as numbers, so "1" and "01" count as the same ID.
    std::set<long> ids;
    std::size_t count = 0;
    for (const auto& option : options.children("Option")) {
        ++count;
        const std::string idText = option.attribute("ID").as_string();
        long id = 0;
        const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (idText.empty() || ec != std::errc() || end != idText.data() + idText.size() || id <= 0)
            bad(where + ": every Option needs a positive whole-number ID");
        if (!ids.insert(id).second) bad(where + ": Option ID " + idText + " is used twice");
        const std::string label = option.text().as_string();
        if (label.empty()) bad(where + ": Option " + idText + " has no text");
        checkText(label, 500, where + " option " + idText);
    }
    if (count == 0) bad(where + " has no Option");
    if (count > kMaxOptions) bad(where + " has more than five options");
}

void checkSlider(const pugi::xml_node& q, const std::string& where) {
    // Looks for the elements first, so that a missing one is reported as missing and not as an
    // empty number.
    for (const char* name : {"MinValue", "MaxValue"})
        if (!q.child(name)) bad(where + " has no " + name);
    const long lo = integerText(q.child("MinValue"), where + " MinValue");
    const long hi = integerText(q.child("MaxValue"), where + " MaxValue");
    if (lo >= hi) bad(where + ": MinValue must be below MaxValue");
    if (hi - lo > kMaxSliderSteps) bad(where + ": the slider spans more than 100 steps");
    // The end labels are optional: a missing element reads as empty text, which passes.
    for (const char* name : {"MinValueText", "MaxValueText"})
        checkText(q.child(name).text().as_string(), 200, where);
}

}  // namespace

SurveyDefinition parseSurvey(std::string_view xml, const std::string& tagOverride) {
    pugi::xml_document doc;
    if (!proto::parseXml(xml, doc)) bad("the survey file is not well-formed XML");
    const auto root = doc.document_element();
    if (std::string_view(root.name()) != "Survey") bad("the root element must be Survey");
    SurveyDefinition def;
    // The override goes through the same checks as the file's own Tag, which is not even read when
    // an override is given.
    def.tag = tagOverride.empty() ? root.attribute("Tag").as_string() : tagOverride;
    if (def.tag.empty()) bad("the survey has no Tag");
    checkText(def.tag, 64, "the Tag");
    const auto questions = root.child("Questions");
    if (!questions) bad("the survey has no Questions");
    std::set<std::string> ids;
    for (const auto& q : questions.children()) {
        // Text and other nodes between the questions are not elements and carry nothing to check.
        if (q.type() != pugi::node_element) continue;
        const std::string id = q.attribute("ID").as_string();
        const std::string where = "question " + (id.empty() ? std::string("without ID") : id);
        if (id.empty()) bad("every question needs an ID");
        checkText(id, 64, "a question ID");
        if (!ids.insert(id).second) bad("question ID " + id + " is used twice");
        const std::string type = q.attribute("Type").as_string();
        const std::string prompt = q.child("Prompt").text().as_string();
        if (prompt.empty()) bad(where + " has no Prompt");
        checkText(prompt, 2000, where + " Prompt");
        if (type == "SingleChoice" || type == "MultipleChoice")
            checkChoices(q, where);
        else if (type == "Slider")
            checkSlider(q, where);
        else
            bad(where + " has the unknown Type \"" + type + "\" (SingleChoice, MultipleChoice or Slider)");
        // Only the ID and type are kept apart; prompts, options and slider limits travel inside
        // questionsXml.
        def.questions.push_back({id, type});
    }
    if (def.questions.empty()) bad("the survey has no questions");

    // The element is copied into a document of its own, so the saved text has Questions as its
    // root. getSurvey relies on that when it parses the text again and appends the document
    // element to its result.
    pugi::xml_document out;
    out.append_copy(questions);
    std::ostringstream text;
    out.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    def.questionsXml = text.str();
    return def;
}

}  // namespace nimbrel::server

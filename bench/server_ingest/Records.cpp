/*
 * Builds the sample record as JSON, makes its text cheaply for many ids, and reads the id back
 * from stored text. RecordText serialises one record with a placeholder id and keeps the text on
 * either side, so each later record is only a concatenation.
 */
#include "Records.h"

#include <stdexcept>

namespace ingest {
namespace {

// An id no record uses, which serialises as digits found nowhere else in the record.
constexpr std::int64_t kPlaceholder = 987654321987654321;

}  // namespace

nlohmann::json gameLogRecord(std::int64_t id) {
    // Five actors that differ only in InstanceID and X, which runs from 0 to 402 in steps of
    // 100.5.
    nlohmann::json actors = nlohmann::json::array();
    for (int a = 0; a < 5; ++a)
        actors.push_back(
            {{"ActorID", "Tree2"}, {"InstanceID", a}, {"X", 100.5 * a}, {"Y", 600}, {"Size", "M"}});
    return {{"Timestamp", 1767000000.5},
            {"LevelTime", 42.25},
            {"Level", 1},
            {"EventID", 7},
            {"PositionX", 300.25},
            {"PositionY", 410.5},
            {"Data",
             {{"Tutorial", 0},
              {"Wind", -1.5},
              {"Distance", 1200},
              {"Score", 340},
              {"Energy", 72},
              {"Efficiency", 50},
              {"EfficiencyBox", 3},
              {"Speed", 6.5},
              {"Angle", 12},
              {"State", "Air_NotEating"},
              {"Difficulty", 0.13},
              {"Mate", 0},
              {"ActorPositions", actors},
              {"Data", "Type=Ascent"},
              {"BenchId", id}}}};
}

RecordText::RecordText(const std::string& gameKey) {
    auto record = gameLogRecord(kPlaceholder);
    record["GameKey"] = gameKey;
    const std::string text = record.dump();
    const std::string digits = std::to_string(kPlaceholder);
    const auto at = text.find(digits);
    // A second match, for instance in the game key, would make the cut ambiguous, so construction
    // fails instead.
    if (at == std::string::npos || text.find(digits, at + 1) != std::string::npos)
        throw std::logic_error("the record's id placeholder is not unique in its text");
    // With text ..."BenchId":987654321987654321}..., before_ ends at the colon and after_ starts
    // at the brace; of(7) puts 7 between them.
    before_ = text.substr(0, at);
    after_ = text.substr(at + digits.size());
}

std::string RecordText::of(std::int64_t id) const {
    return before_ + std::to_string(id) + after_;
}

std::optional<std::int64_t> benchIdOf(std::string_view recordText) {
    // With exceptions off, malformed text yields a discarded value, which the object check turns
    // into nullopt.
    const auto record = nlohmann::json::parse(recordText, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    // Only the top level is searched, so this needs the inner Data object; a whole gameLogRecord
    // gives nullopt.
    const auto it = record.find("BenchId");
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

}  // namespace ingest

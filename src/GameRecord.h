#pragma once
// One gameplay record's data as the game captures it: the record's own fields as JSON, and the
// actors' positions as a flat array of plain values (no allocation per actor). The positions'
// JSON is made only when the record is serialised, from the values as they were when the record
// was made.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "src/Lumora/LMRecordData.h"

namespace nimbrel {

// One entry of a record's ActorPositions.
struct ActorPosition {
    // ActorID: `name`, followed by `variant` when it is not `noVariant`. The name is one of the
    // game's fixed actor names, which outlive every record.
    static constexpr std::int32_t noVariant = -1;
    std::string_view name;
    std::int32_t variant = noVariant;
    std::int32_t instanceID = 0;
    double x = 0, y = 0;
    char size = 'S';  // "S", "M" or "L"
};

class GameRecord final : public LMRecordData {
  public:
    static constexpr std::string_view actorsKey = "ActorPositions";

    // `fields` is the record's object without ActorPositions.
    GameRecord(nlohmann::json fields, std::vector<ActorPosition> actors);

    const nlohmann::json& fields() const { return fields_; }
    const std::vector<ActorPosition>& actors() const { return actors_; }

    nlohmann::json ToJson() const override;
    void AppendJson(std::string& out) const override;

  private:
    nlohmann::json fields_;
    std::vector<ActorPosition> actors_;
};

}  // namespace nimbrel

#pragma once
// The gameplay records the load generator posts: a typical "game_log" record of a player in
// flight, the same for every request but for its own id inside the record object (member
// "BenchId"), so that every request carries its own Data text and every stored row can be traced
// to its request.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ingest {

// The parameters of the game_log call for record `id` (without GameKey).
nlohmann::json gameLogRecord(std::int64_t id);

// The same as JSON text with the game key added, made by splicing the id into text serialised
// once: a fraction of the cost of building and serialising the object per record.
class RecordText final {
  public:
    explicit RecordText(const std::string& gameKey);
    std::string of(std::int64_t id) const;

  private:
    std::string before_;
    std::string after_;
};

// The id of a stored record object (the events table's record column); nullopt when it has none.
std::optional<std::int64_t> benchIdOf(std::string_view recordText);

}  // namespace ingest

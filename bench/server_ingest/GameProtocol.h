#pragma once
// The research protocol as the game's client speaks it, for the load generator: parameters plus
// GameKey (plus Platform for a login) as JSON, encrypted into Data; ID, Data and ApiKey as form
// fields of a POST. Answers are XML envelopes whose Data is the encrypted result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Records.h"
#include "proto/Cipher.h"

namespace ingest {

inline constexpr const char* kLoginPath = "/lumora/TRUNK/api/login";
inline constexpr const char* kGameLogPath = "/lumora/TRUNK/api/game_log";

class GameProtocol final {
  public:
    // The key must be the game's 32-character key.
    GameProtocol(std::int64_t gameId, std::string key);

    std::string loginBody(const std::string& name, const std::string& password) const;
    // The game_log form body for record `id` (see Records.h).
    std::string gameLogBody(const std::string& apiKey, std::int64_t id) const;

    // The envelope's http_code; 0 when the text is no envelope.
    static int codeOf(std::string_view answer);
    // The ApiKey of a successful login answer.
    std::optional<std::string> apiKeyOf(std::string_view answer) const;
    // The server's one answer for a request it would not look at (the same bytes whatever the cause).
    static bool isUniformFailure(std::string_view answer);

  private:
    std::int64_t gameId_;
    std::string key_;
    proto::Cipher cipher_;
    RecordText records_;
};

}  // namespace ingest

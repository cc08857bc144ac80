#pragma once
// Shared pieces of the client's tests: a session with its own HTTP client, a settable device
// clock and captured diagnostic lines; envelopes as a research server writes them; and the
// decoding of what the client sent.

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/net/ScriptedHttpServer.h"
#include "engine/store/DurableQueue.h"
#include "src/Lumora/LMCrypto.h"
#include "src/Lumora/LumoraSessionImpl.h"

namespace lumora_testing {

using testing_http::ScriptedHttpServer;
using Reply = ScriptedHttpServer::Reply;

inline constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
inline constexpr std::int32_t kGameID = 18;
inline constexpr double kDeviceEpoch = 1'700'000'000.0;

struct SessionHarness {
    // Without an outbox the session keeps its durable requests in memory.
    explicit SessionHarness(long timeoutMs = 5000, std::shared_ptr<engine::DurableQueue> outbox = {});
    explicit SessionHarness(const engine::HttpClient::Options& options,
                            std::shared_ptr<engine::DurableQueue> outbox = {});

    std::shared_ptr<engine::HttpClient> http;
    std::shared_ptr<engine::DurableQueue> outbox;
    double utcSeconds = kDeviceEpoch;
    std::vector<std::string> lines;
    std::unique_ptr<nimbrel::LumoraSessionImpl> session;

    // Initialize with the test game and the given base URL (ending in "lumora/TRUNK/").
    void init(const std::string& baseURL);
    // Polls the HTTP client until `done` holds; false after `maxMs` of real time.
    bool pumpUntil(const std::function<bool()>& done, int maxMs = 10000);
    // Polls for `ms` of real time.
    void pumpFor(int ms);
};

// The scripted server's cipher, on the test key.
const nimbrel::LMCrypto& serverCipher();

// The text of an answer envelope; `resultXml` is encrypted with the test key into Data.
std::string envelope(int httpCode, const std::optional<std::string>& resultXml = std::nullopt,
                     const std::optional<std::string>& error = std::nullopt);

// A login result: status flags and login fields.
std::string loginResult(const std::string& apiKey, const std::string& universalID, std::int64_t serverTime,
                        bool continued = false, bool gameLogging = true, bool anonymousLogging = true,
                        bool lumoraEnabled = true);
std::string statusResult(bool lumoraEnabled, bool gameLogging, bool anonymousLogging);

// One request as the server received it, decoded.
struct SentRequest {
    std::string httpMethod;  // "GET" or "POST"
    std::string call;        // last path segment
    std::string path;
    std::string formText;  // the query string (GET) or the body (POST), as sent
    std::map<std::string, std::string> fields;
    nlohmann::json params;  // Data, decrypted
    bool has(const std::string& field) const { return fields.count(field) != 0; }
};
SentRequest decode(const ScriptedHttpServer::Received& received);

// A scripted research server: login answers with a login result for `apiKey`, game_status with
// all switches on, every other call with an empty success, unless `override` answers first.
struct ScriptedResearchServer {
    explicit ScriptedResearchServer(std::string apiKey = "k-0001");
    std::string apiKey;
    std::function<std::optional<Reply>(const SentRequest&)> override;
    std::unique_ptr<ScriptedHttpServer> server;

    std::string baseURL() const { return server->url("/lumora/TRUNK/"); }
    std::vector<SentRequest> sent() const;
};

}  // namespace lumora_testing

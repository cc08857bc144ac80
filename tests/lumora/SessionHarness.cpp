/*
 * Runs a client session against a scripted server inside a test and turns the traffic back into
 * readable fields. The harness supplies the session with an HTTP client, a clock and a line sink
 * that the test controls, and nothing moves on the client until one of the pump functions polls.
 * On the other side, replies are built as result XML, encrypted and wrapped in an envelope, while
 * received requests are split, decoded and decrypted. Both directions share one cipher on the test
 * key.
 */
#include "SessionHarness.h"

#include <chrono>
#include <thread>

#include "proto/Envelope.h"
#include "proto/FormEncoding.h"
#include "src/Lumora/LMCrypto.h"

namespace lumora_testing {

namespace {

engine::HttpClient::Options options(long timeoutMs) {
    engine::HttpClient::Options o;
    o.timeoutMs = timeoutMs;
    o.connectTimeoutMs = timeoutMs;
    return o;
}

std::string flag(bool on) {
    return on ? "1" : "0";
}

}  // namespace

SessionHarness::SessionHarness(long timeoutMs, std::shared_ptr<engine::DurableQueue> outbox)
    : SessionHarness(options(timeoutMs), std::move(outbox)) {}

// The parameter is called box so that outbox in the body means the member, which is filled even
// when no queue was passed. The callbacks hold this and read utcSeconds on each call, so a test
// may change the clock later, but the harness must not be moved.
SessionHarness::SessionHarness(const engine::HttpClient::Options& o,
                               std::shared_ptr<engine::DurableQueue> box)
    : http(std::make_shared<engine::HttpClient>(o)),
      outbox(box ? std::move(box) : engine::DurableQueue::inMemory()) {
    session = std::make_unique<nimbrel::LumoraSessionImpl>(nimbrel::LumoraSessionImpl::Environment{
        http, [this] { return utcSeconds; }, [this](const std::string& line) { lines.push_back(line); },
        outbox});
}

void SessionHarness::init(const std::string& baseURL) {
    session->Initialize(kGameID, kKey, "Android", baseURL);
}

// The condition is tested before the deadline, so one that already holds returns true without
// polling, and one met by the last poll still counts.
bool SessionHarness::pumpUntil(const std::function<bool()>& done, int maxMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        http->poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void SessionHarness::pumpFor(int ms) {
    // The condition never holds, so the wait always runs to its deadline and the false result is
    // expected.
    pumpUntil([] { return false; }, ms);
}

const nimbrel::LMCrypto& serverCipher() {
    // Built on first use and then shared, since Init has to run before the cipher can be const.
    static const nimbrel::LMCrypto cipher = [] {
        nimbrel::LMCrypto c;
        c.Init(kKey);
        return c;
    }();
    return cipher;
}

std::string envelope(int httpCode, const std::optional<std::string>& resultXml,
                     const std::optional<std::string>& error) {
    proto::Envelope e;
    e.httpCode = httpCode;
    // Without a result the Data field stays unset, whereas an empty string would still be
    // encrypted and sent.
    if (resultXml) e.data = serverCipher().Encrypt(*resultXml);
    e.error = error;
    return proto::buildEnvelope(e);
}

std::string statusResult(bool lumoraEnabled, bool gameLogging, bool anonymousLogging) {
    return "<result><IsLumoraEnabled>" + flag(lumoraEnabled) + "</IsLumoraEnabled><IsGameLoggingEnabled>" +
           flag(gameLogging) + "</IsGameLoggingEnabled><IsAnonymousLoggingEnabled>" + flag(anonymousLogging) +
           "</IsAnonymousLoggingEnabled><ShowOfflineWarning>0</ShowOfflineWarning></result>";
}

// Values go into the XML unescaped, so keys and ids must not contain markup characters. Note that
// lumoraEnabled comes last here but first in statusResult.
std::string loginResult(const std::string& apiKey, const std::string& universalID, std::int64_t serverTime,
                        bool continued, bool gameLogging, bool anonymousLogging, bool lumoraEnabled) {
    std::string status = statusResult(lumoraEnabled, gameLogging, anonymousLogging);
    // Cuts the closing tag so the login fields land inside the same result element. This relies on
    // statusResult ending in exactly that tag.
    status.resize(status.size() - std::string("</result>").size());
    return status + "<InClass>0</InClass><ApiKey>" + apiKey + "</ApiKey><UniversalID>" + universalID +
           "</UniversalID><ServerTime>" + std::to_string(serverTime) + "</ServerTime><Continued>" +
           flag(continued) + "</Continued></result>";
}

SentRequest decode(const ScriptedHttpServer::Received& received) {
    SentRequest s;
    s.httpMethod = received.method;
    s.path = received.path;
    // For "/lumora/TRUNK/api/game_status" this gives "game_status". A path without a slash is kept
    // whole, because npos + 1 wraps to 0.
    s.call = received.path.substr(received.path.rfind('/') + 1);
    s.formText = received.method == "GET" ? received.query : received.body;
    std::size_t start = 0;
    // The empty check keeps a request without a form from gaining a field with an empty name.
    while (start <= s.formText.size() && !s.formText.empty()) {
        const auto amp = s.formText.find('&', start);
        const std::string pair =
            s.formText.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const auto eq = pair.find('=');
        // Decoding happens after the split, so an encoded "&" or "=" stays part of its name or
        // value. A repeated name keeps the last value.
        s.fields[proto::percentDecodedLenient(pair.substr(0, eq))] =
            eq == std::string::npos ? "" : proto::percentDecodedLenient(pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    // Requests without Data leave params as JSON null. Data that cannot be decrypted or parsed
    // throws.
    if (s.has("Data")) s.params = nlohmann::json::parse(serverCipher().Decrypt(s.fields["Data"]));
    return s;
}

ScriptedResearchServer::ScriptedResearchServer(std::string key) : apiKey(std::move(key)) {
    // The handler reads override and apiKey on each request, so tests can change them after
    // construction.
    server = std::make_unique<ScriptedHttpServer>([this](const ScriptedHttpServer::Received& r) {
        const SentRequest s = decode(r);
        if (override)
            if (auto reply = override(s)) return *reply;
        // A login carrying _method gets the plain empty success instead. The server time is 100
        // seconds ahead of kDeviceEpoch, so the two clocks can be told apart.
        if (s.call == "login" && !s.has("_method"))
            return Reply::with(200, envelope(200, loginResult(apiKey, "uid-7", 1'700'000'100)));
        if (s.call == "game_status") return Reply::with(200, envelope(200, statusResult(true, true, true)));
        return Reply::with(200, envelope(200));
    });
}

std::vector<SentRequest> ScriptedResearchServer::sent() const {
    std::vector<SentRequest> out;
    for (const auto& r : server->received())
        out.push_back(decode(r));
    return out;
}

}  // namespace lumora_testing

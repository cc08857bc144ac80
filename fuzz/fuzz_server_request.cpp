// The research server's request handling, behind the HTTP transport: any request gets an envelope
// answer, with either an encrypted result or an error text. The first byte of an input chooses the request's
// shape:
//   bit 0  POST (else GET)
//   bit 1  carry the API key of a logged-in registered player
//   bit 2  carry the API key of a logged-in anonymous player instead
//   bit 3  raw: the rest after the call name is the form text itself, sent as it is
//   bit 4  leave out the GameKey member the client adds to every parameter object
//   bit 5  with POST: a DELETE (the _method field)
// then the call name up to a line break, then the parameter object as JSON text (encrypted with
// the game key into the Data field, as the client does) or, raw, the whole form.

#include <sodium.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "proto/Cipher.h"
#include "proto/Envelope.h"
#include "proto/FormEncoding.h"
#include "server/Admin.h"
#include "server/Api.h"
#include "server/Store.h"

namespace {

using namespace nimbrel::server;

constexpr std::int64_t kGame = 18;
constexpr const char* kKey = "fuzzfuzzfuzzfuzzfuzzfuzzfuzzfuzz";

// A server on a throw-away SQLite file (in memory-backed storage where there is some), with one
// game open for enrollment and a registered and an anonymous player logged in.
class Server {
  public:
    Server() {
        const std::filesystem::path shm = "/dev/shm";
        const auto base = std::filesystem::is_directory(shm) && ::access(shm.c_str(), W_OK) == 0
                              ? shm
                              : std::filesystem::temp_directory_path();
        dir_ = base / ("nimbrel-fuzz-server-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        settings_.hashOps = crypto_pwhash_OPSLIMIT_MIN;
        settings_.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
        settings_.hashConcurrency = 1;
        settings_.log = [](std::string_view) {};
        db_ = Store::open((dir_ / "research.sqlite").string(), Store::Mode::CreateIfMissing);
        GameFlags flags;
        flags.openEnrollment = true;
        flags.anonLoggingEnabled = true;
        addGame(*db_, kGame, kKey, "fuzz", flags, false);
        api_ = std::make_unique<Api>(*db_, settings_);
        const auto registered = logIn(kRegistered), anonymous = logIn(kAnonymous);
        FUZZ_CHECK(registered && anonymous);
        registered_ = *registered;
        anonymous_ = *anonymous;
    }
    // New sessions for both players (an input may have logged one out). A login the server refuses
    // now (inputs may have made it throttle the name or the address) keeps the old key.
    void logInAgain() {
        registered_ = logIn(kRegistered).value_or(registered_);
        anonymous_ = logIn(kAnonymous).value_or(anonymous_);
    }
    ~Server() {
        api_.reset();
        db_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string handle(const HttpRequest& r) { return api_->handle(r); }
    const std::string& registeredKey() const { return registered_; }
    const std::string& anonymousKey() const { return anonymous_; }
    const proto::Cipher& cipher() const { return cipher_; }

  private:
    inline static const nlohmann::json kRegistered = {{"Username", "rook"}, {"Password", "pw-of-rook"}};
    inline static const nlohmann::json kAnonymous = {{"AnonymousUserID", 77}};

    // The new session's API key, or nullopt when the server refuses the login.
    std::optional<std::string> logIn(nlohmann::json params) {
        params["GameKey"] = kKey;
        params["Platform"] = "Fuzz";
        HttpRequest r{"POST",
                      "login",
                      "",
                      "ID=18&Data=" + proto::formEncoded(cipher_.encrypt(params.dump())),
                      "application/x-www-form-urlencoded",
                      "127.0.0.1"};
        const auto envelope = proto::readEnvelope(api_->handle(r));
        FUZZ_CHECK(envelope);
        if (envelope->httpCode != 200) return std::nullopt;
        FUZZ_CHECK(envelope->data);
        const auto plain = cipher_.decrypt(*envelope->data);
        FUZZ_CHECK(plain);
        pugi::xml_document doc;
        FUZZ_CHECK(proto::parseXml(*plain, doc));
        return doc.document_element().child("ApiKey").text().as_string();
    }

    std::filesystem::path dir_;
    Settings settings_;
    std::unique_ptr<Store> db_;
    std::unique_ptr<Api> api_;
    proto::Cipher cipher_ = *proto::Cipher::create(kKey);
    std::string registered_, anonymous_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server server;
    if (size == 0) return 0;
    const unsigned flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t lineEnd = rest.find('\n');
    const std::string_view call = rest.substr(0, lineEnd);
    const std::string_view payload = lineEnd == std::string_view::npos ? "" : rest.substr(lineEnd + 1);

    HttpRequest request;
    request.method = (flags & 1) ? "POST" : "GET";
    request.call = std::string(call);
    request.address = "127.0.0.1";
    std::string fields;
    if (flags & 8) {
        fields = payload;
    } else {
        std::string params(payload);
        if (!(flags & 16)) {
            auto object = nlohmann::json::parse(params, nullptr, false);
            if (object.is_object()) {
                object["GameKey"] = kKey;
                params = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            }
        }
        fields = "ID=18&Data=" + proto::formEncoded(server.cipher().encrypt(params));
        if (flags & 2) fields += "&ApiKey=" + server.registeredKey();
        if (flags & 4) fields += "&ApiKey=" + server.anonymousKey();
        if ((flags & 1) && (flags & 32)) fields += "&_method=DELETE";
    }
    if (flags & 1) {
        request.body = fields;
        request.contentType = "application/x-www-form-urlencoded";
    } else {
        request.query = fields;
    }

    // Every request, however wrong, is answered with a readable envelope.
    const auto envelope = proto::readEnvelope(server.handle(request));
    FUZZ_CHECK(envelope);
    // With NIMBREL_FUZZ_TRACE set, each answer's code and error text (to see what a seed reaches).
    static const bool trace = std::getenv("NIMBREL_FUZZ_TRACE") != nullptr;
    if (trace)
        std::fprintf(stderr, "%s %s -> %d %s\n", request.method.c_str(), request.call.c_str(),
                     envelope->httpCode, envelope->error.value_or("").c_str());
    FUZZ_CHECK(!(envelope->data && envelope->error));
    if (envelope->data) FUZZ_CHECK(server.cipher().decrypt(*envelope->data));
    // A session that an input ended is replaced, so the next inputs reach the calls behind it again.
    if ((flags & 6) && envelope->httpCode == 401) server.logInAgain();
    return 0;
}

/*
 * Builds the encrypted form bodies that the load generator posts and reads the envelopes that come
 * back. One cipher made from the game key serves both directions: parameters are encrypted and
 * then form-encoded, while a login answer passes through envelope, decryption and XML to yield the
 * ApiKey that gameLogBody() needs.
 */
#include "GameProtocol.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <stdexcept>

#include "proto/Envelope.h"
#include "proto/FormEncoding.h"
#include "server/Api.h"

namespace ingest {
namespace {

proto::Cipher cipherFor(const std::string& key) {
    auto cipher = proto::Cipher::create(key);
    // Runs within the constructor's initializer list, so a rejected key means that no GameProtocol
    // comes into being.
    if (!cipher) throw std::invalid_argument("the game key must be 32 bytes");
    return *cipher;
}

}  // namespace

// key_ must stay declared before cipher_ and records_: both are built from it, as the parameter
// has been moved from by then.
GameProtocol::GameProtocol(std::int64_t gameId, std::string key)
    : gameId_(gameId), key_(std::move(key)), cipher_(cipherFor(key_)), records_(key_) {}

std::string GameProtocol::loginBody(const std::string& name, const std::string& password) const {
    const nlohmann::json params = {
        {"Username", name}, {"Password", password}, {"GameKey", key_}, {"Platform", "Android"}};
    return "ID=" + std::to_string(gameId_) + "&Data=" + proto::formEncoded(cipher_.encrypt(params.dump()));
}

std::string GameProtocol::gameLogBody(const std::string& apiKey, std::int64_t id) const {
    return "ID=" + std::to_string(gameId_) + "&Data=" + proto::formEncoded(cipher_.encrypt(records_.of(id))) +
           "&ApiKey=" + proto::formEncoded(apiKey);
}

int GameProtocol::codeOf(std::string_view answer) {
    const auto envelope = proto::readEnvelope(answer);
    return envelope ? envelope->httpCode : 0;
}

std::optional<std::string> GameProtocol::apiKeyOf(std::string_view answer) const {
    const auto envelope = proto::readEnvelope(answer);
    if (!envelope || envelope->httpCode != 200 || !envelope->data) return std::nullopt;
    const auto plain = cipher_.decrypt(*envelope->data);
    pugi::xml_document doc;
    if (!plain || !proto::parseXml(*plain, doc)) return std::nullopt;
    std::string key = doc.document_element().child("ApiKey").text().as_string();
    // as_string() gives "" for an absent element, so this covers a missing ApiKey as well as an
    // empty one.
    if (key.empty()) return std::nullopt;
    return key;
}

bool GameProtocol::isUniformFailure(std::string_view answer) {
    return answer == nimbrel::server::uniformFailureBody();
}

}  // namespace ingest

// Requests that are malformed, forged or oversized: each gets the one uniform failure, and the
// server keeps answering.

#include <gtest/gtest.h>

#include <set>

#include "TestServer.h"
#include "proto/Base64.h"
#include "proto/Cipher.h"
#include "proto/FormEncoding.h"
#include "server/Text.h"

namespace {

using namespace testing_support;

// Sends broken, altered and oversized requests to a test server and compares the replies with
// fixed expectations. The helpers build encrypted Data values, some sound and some spoiled on
// purpose, and one check holds a reply against the uniform failure. Each test gets its own server
// and client from the fixture, so accounts and stored records don't carry over. Bad requests are
// followed by a good call where the test must also show that the server still answers. Forged
// sessions are the exception to the uniform failure: they get 401.
class HostileInput : public ::testing::Test {
  protected:
    // Base64 can contain '+', '/' and '=', which mean something else in a form body, so the result
    // is escaped and can be put straight after "Data=".
    std::string encrypt(const std::string& json, const std::string& key) const {
        return proto::formEncoded(proto::Cipher::create(key)->encrypt(json));
    }
    std::string validData() const {
        return encrypt(R"({"GameKey":")" + server.key() + R"(","Platform":"Android"})", server.key());
    }
    // The failure code travels inside the body: HTTP itself says 200 while the parsed code is 400.
    // Comparing the whole body catches a reply that differs in wording alone.
    void expectUniform(const Reply& r, const std::string& what) {
        EXPECT_EQ(r.httpStatus, 200) << what;
        EXPECT_EQ(r.body, nimbrel::server::uniformFailureBody()) << what;
        EXPECT_EQ(r.code, 400) << what;
    }

    // A message whose plaintext is good JSON but whose last byte is no PKCS#5 padding.
    std::string badPadding() const {
        std::string plain = R"({"GameKey":")" + server.key() + R"("})";
        // Adds 17 to 32 spaces, which always ends on a whole block: a 46-byte text gets 18 and
        // becomes 64. Padding::None needs that, and JSON allows trailing spaces.
        plain += std::string(32 - plain.size() % 16, ' ');
        // 0x11 is 17, more than the 16 that PKCS#5 padding can name for a 16-byte block. It
        // replaces one of the added spaces, so the JSON stays whole.
        plain.back() = '\x11';
        const std::string iv = proto::randomBytes(16);
        const auto body = proto::aes256CbcEncrypt(server.key(), iv, plain, proto::Padding::None);
        return proto::formEncoded(proto::base64Encode(iv + *body));
    }

    // Must stay declared before client, whose initializer reads the port and key from it.
    TestServer server;
    Client client{server.port(), TestServer::kGameId, server.key()};
};

TEST_F(HostileInput, EveryFailedCheckGetsTheSameAnswer) {
    const std::string id = "ID=" + std::to_string(TestServer::kGameId);
    // Plain Base64, not form-encoded yet, so the cases below can cut it or break its line and then
    // escape the result.
    const std::string good =
        proto::Cipher::create(server.key())->encrypt(R"({"GameKey":")" + server.key() + R"("})");
    const std::string goodBytes = *proto::base64Decode(good);
    // The brackets balance, 2000 levels deep, so a refusal can't be put down to a syntax error.
    std::string deep(2000, '[');
    deep += std::string(2000, ']');
    const struct {
        const char* what;
        std::string fields;
    } cases[] = {
        {"no fields", ""},
        {"pair without value", id + "&Data"},
        {"empty pair", id + "&&Data=" + validData()},
        {"repeated field", id + "&" + id + "&Data=" + validData()},
        {"bad escape", id + "&Data=%zz"},
        {"unknown field", id + "&Data=" + validData() + "&Extra=1"},
        {"no ID", "Data=" + validData()},
        {"ID not a number", "ID=eighteen&Data=" + validData()},
        {"ID out of range", "ID=99999999999&Data=" + validData()},
        {"unknown game", "ID=19&Data=" + validData()},
        {"empty Data", id + "&Data="},
        {"bad Base64", id + "&Data=" + proto::formEncoded("not*base64")},
        {"Base64 with a line break",
         id + "&Data=" + proto::formEncoded(good.substr(0, 8) + "\n" + good.substr(8))},
        {"wrong key", id + "&Data=" + encrypt(R"({"GameKey":")" + server.key() + R"("})", randomKey())},
        {"truncated ciphertext",
         id + "&Data=" + proto::formEncoded(proto::base64Encode(goodBytes.substr(0, goodBytes.size() - 16)))},
        {"ciphertext not whole blocks",
         id + "&Data=" + proto::formEncoded(proto::base64Encode(goodBytes.substr(0, goodBytes.size() - 5)))},
        {"IV only", id + "&Data=" + proto::formEncoded(proto::base64Encode(goodBytes.substr(0, 16)))},
        {"wrong GameKey", id + "&Data=" + encrypt(R"({"GameKey":")" + randomKey() + R"("})", server.key())},
        {"GameKey missing", id + "&Data=" + encrypt(R"({"Platform":"Web"})", server.key())},
        {"GameKey not text", id + "&Data=" + encrypt(R"({"GameKey":18})", server.key())},
        {"not JSON", id + "&Data=" + encrypt("GameKey=" + server.key(), server.key())},
        {"JSON list", id + "&Data=" + encrypt(R"(["GameKey"])", server.key())},
        {"deep JSON", id + "&Data=" + encrypt(deep, server.key())},
        {"bad padding", id + "&Data=" + badPadding()},
    };
    for (const auto& c : cases) {
        expectUniform(client.raw("game_status", Verb::Post, c.fields), std::string("POST ") + c.what);
        expectUniform(client.raw("game_status", Verb::Get, c.fields), std::string("GET ") + c.what);
    }
    // The fields are well formed here; the declared content type is what the case spoils.
    expectUniform(
        client.raw("login", Verb::Post, id + "&Data=" + validData(), "multipart/form-data; boundary=x"),
        "wrong content type");
    EXPECT_EQ(client.call("game_status", Verb::Get).code, 200);
}

TEST_F(HostileInput, OversizedRequestsGetTheUniformAnswer) {
    const std::string id = "ID=" + std::to_string(TestServer::kGameId);
    // The value alone exceeds the limit by 1000 bytes. 'A' is a Base64 letter and needs no
    // escaping, so the size is what stands out.
    const std::string huge(server.settings().maxRequestBytes + 1000, 'A');
    expectUniform(client.raw("game_log", Verb::Post, id + "&Data=" + huge), "huge body");
    expectUniform(client.raw("game_status", Verb::Get, id + "&Data=" + std::string(20000, 'A')),
                  "huge query");
    EXPECT_EQ(client.call("game_status", Verb::Get).code, 200);

    // Below the limit a large record is accepted.
    server.addUser("ada", "pw");
    ASSERT_EQ(client.logIn("ada", "pw").code, 200);
    nlohmann::json record = {{"Timestamp", 1},
                             {"LevelTime", 1},
                             {"Level", 1},
                             {"EventID", 1},
                             {"Data", {{"Padding", std::string(30000, 'p')}}}};
    EXPECT_EQ(client.call("game_log", Verb::Post, record).code, 200);
}

TEST_F(HostileInput, ForgedSessionsAreRefused) {
    server.addUser("ada", "pw");
    ASSERT_EQ(client.logIn("ada", "pw").code, 200);
    const std::string realKey = *client.apiKey;
    // In turn: 64 zeros, a key of five characters, and the real key's first 63 characters with a G
    // at the end.
    for (const std::string& forged :
         {std::string(64, '0'), std::string("short"), realKey.substr(0, 63) + "G"}) {
        client.apiKey = forged;
        EXPECT_EQ(client.call("game_highscore", Verb::Post, {{"Score", 1}}).code, 401) << forged;
    }
    client.apiKey.reset();
    EXPECT_EQ(client.call("game_highscore", Verb::Post, {{"Score", 1}}).code, 401);
    // The session must have survived the refused calls: its real key works again without a new
    // login.
    client.apiKey = realKey;
    EXPECT_EQ(client.call("game_highscore", Verb::Post, {{"Score", 1}}).code, 200);
}

TEST_F(HostileInput, BitFlippedRecordsGetOneAnswerThatQuotesNothing) {
    server.addUser("ada", "pw");
    ASSERT_EQ(client.logIn("ada", "pw").code, 200);
    // nlohmann::json keeps names sorted, so this record's text starts with {"Actor":"raven",
    // exactly the 16 bytes of one block.
    const nlohmann::json record = {
        {"Timestamp", 1767000000.25}, {"LevelTime", 12.5}, {"Level", 1}, {"EventID", 7},
        {"Actor", "raven"},           {"PositionX", 300.5}};
    const std::string data = client.encryptParams(record, false);
    const std::string bytes = *proto::base64Decode(data);
    // The 128 bits of the IV (each flips one bit of the first plaintext block: a parameter name or
    // value changes) and the 128 of the first ciphertext block (the block turns to noise).
    int accepted = 0;
    // A set folds equal bodies together, so the comparison after the loop proves both that some
    // copy was refused and that the refusals were identical.
    std::set<std::string> refusals;
    std::vector<std::string> acceptedData;
    for (int bit = 0; bit < 256; ++bit) {
        std::string flipped = bytes;
        // Bit 80, for example, is byte 10 with mask 1: in CBC that turns the r of "raven" into s.
        // From bit 128 on, the flip also carries into the same bit of the second plaintext block.
        flipped[static_cast<std::size_t>(bit / 8)] ^= static_cast<char>(1 << (bit % 8));
        const std::string sent = proto::base64Encode(flipped);
        const Reply r = client.send("game_log", Verb::Post, sent, false);
        EXPECT_EQ(r.httpStatus, 200);
        if (r.code == 200) {
            // An altered record that still reads as a record (a letter of "raven" changed): the
            // protocol cannot tell, only TLS keeps it from being sent.
            EXPECT_LT(bit, 128) << "a block of noise was taken for a record";
            ++accepted;
            acceptedData.push_back(sent);
        } else {
            refusals.insert(r.body);
        }
    }
    EXPECT_EQ(refusals, std::set<std::string>{nimbrel::server::uniformFailureBody()});
    RecordProperty("accepted_altered_records", accepted);
    // Each stored record keeps the hash of the request it came from, so an altered copy shows.
    const auto hashes = server.db().read([](nimbrel::server::Connection& c) {
        std::set<std::string> found;
        auto& q = c.query("SELECT request_hash FROM events");
        while (q.step())
            found.insert(q.text(0));
        return found;
    });
    std::set<std::string> expected;
    for (const auto& d : acceptedData)
        expected.insert(nimbrel::server::sha256Hex(d));
    // Equality works both ways: every accepted copy was stored, and no refused one left a row. The
    // hash is taken over the Base64 text as sent, not over the decoded bytes.
    EXPECT_EQ(hashes, expected);
    // The unaltered data was never sent, so its hash must not appear.
    EXPECT_EQ(hashes.count(nimbrel::server::sha256Hex(data)), 0u);
}

}  // namespace

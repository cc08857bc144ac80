/*
 * Checks what the session puts on the wire: the HTTP method, the call name, the plain form fields
 * and the parameters carried in the Data block. A test drives a session against a scripted server
 * over HTTP, then reads back the requests that server recorded, in order of arrival. Where a test
 * logs in first, that login is request 0 and the calls under test start at index 1. Session calls
 * only queue work, so the harness has to be pumped before the server's record is read.
 */
#include <gtest/gtest.h>

#include "SessionHarness.h"
#include "src/GameRecord.h"
#include "src/Lumora/LMCrypto.h"

namespace nimbrel {
namespace {

using namespace lumora_testing;

// The session lives inside the harness, so h must be declared before s. The server comes before
// both, which means the harness is torn down while the server still exists.
struct RequestBuilding : ::testing::Test {
    ScriptedResearchServer server;
    SessionHarness h;
    LumoraSessionImpl& s = *h.session;

    void SetUp() override { h.init(server.baseURL()); }

    // Runs until the server has seen `count` requests and nothing is left to send.
    void settle(std::size_t count) {
        // Both conditions are needed. The count can be met while the last answer is still on its
        // way, and an idle moment says nothing about requests that have yet to start. A failed
        // ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(
            h.pumpUntil([&] { return server.sent().size() >= count && h.http->activeTransfers() == 0; }));
    }
    // Waits for the callback rather than for the request, so the key and identity from the answer
    // are in place when it returns.
    void logIn() {
        bool done = false;
        s.LogIn("ann", "pw", false, [&](const LMGameStatus&, const LMLogin&) { done = true; });
        ASSERT_TRUE(h.pumpUntil([&] { return done; }));
    }
};

TEST_F(RequestBuilding, LoggedOutCallsCarryGameKeyAndPlatformButNoApiKey) {
    s.GameStatus();
    settle(1);
    const SentRequest r = server.sent().at(0);
    EXPECT_EQ(r.httpMethod, "GET");
    EXPECT_EQ(r.path, "/lumora/TRUNK/api/game_status");
    EXPECT_EQ(r.fields.at("ID"), "18");
    EXPECT_FALSE(r.has("ApiKey"));
    EXPECT_FALSE(r.has("_method"));
    // Compares the whole object, so a parameter added by mistake fails here as well as a missing
    // one.
    EXPECT_EQ(r.params, nlohmann::json::parse(
                            R"({"GameKey":"0123456789abcdef0123456789abcdef","Platform":"Android"})"));
}

TEST_F(RequestBuilding, LoginIsAFormPostWithPlatformAndNoApiKeyEvenWhenLoggedIn) {
    logIn();
    // Made while the session already holds a key from the first login. The loop below therefore
    // shows that a login leaves the key out even when there is one to send.
    s.LogIn("ann", "pw2");
    settle(2);
    const auto sent = server.sent();
    for (const SentRequest& r : sent) {
        EXPECT_EQ(r.httpMethod, "POST");
        EXPECT_EQ(r.call, "login");
        EXPECT_FALSE(r.has("ApiKey"));
        EXPECT_TRUE(r.formText.find("ID=18") != std::string::npos) << "the fields travel in the body";
        EXPECT_EQ(r.params["Platform"], "Android");
        EXPECT_EQ(r.params["Username"], "ann");
        EXPECT_FALSE(r.params.contains("UserCode"));
    }
    EXPECT_EQ(sent[0].params["Password"], "pw");
    EXPECT_FALSE(sent[0].params.contains("UniversalID")) << "no identity held before the first login";
    EXPECT_EQ(sent[1].params["Password"], "pw2");
    EXPECT_EQ(sent[1].params["UniversalID"], "uid-7") << "the identity from the first login is sent again";
    EXPECT_TRUE(server.server->received().at(0).contentType.starts_with("application/x-www-form-urlencoded"));
}

TEST_F(RequestBuilding, LoggedInCallsCarryApiKeyAndNoPlatform) {
    logIn();
    s.SubmitScore(12.5, std::string("t"));
    // Names without values go out as JSON nulls. The fetch and the delete both use this form to
    // say which variables they mean.
    LMVariables names = LMVariables::FromStringArray({"coins"});
    s.Fetch(names);
    s.Delete(names);
    settle(4);
    const auto sent = server.sent();
    // Starts at 1 to skip the login, which follows the opposite rule: it has a Platform and no
    // ApiKey.
    for (std::size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].fields.at("ApiKey"), "k-0001") << sent[i].call;
        EXPECT_FALSE(sent[i].params.contains("Platform")) << sent[i].call;
        EXPECT_EQ(sent[i].params["GameKey"], kKey);
    }
    EXPECT_EQ(sent[1].httpMethod, "POST");
    EXPECT_EQ(sent[1].call, "game_highscore");
    EXPECT_EQ(sent[1].params["Score"], 12.5);
    EXPECT_EQ(sent[1].params["Tag"], "t");
    EXPECT_EQ(sent[2].httpMethod, "GET");
    EXPECT_EQ(sent[2].call, "game_data");
    EXPECT_TRUE(sent[2].params["coins"].is_null());
    EXPECT_EQ(sent[3].httpMethod, "POST") << "DELETE travels as a POST";
    EXPECT_EQ(sent[3].fields.at("_method"), "DELETE");
    EXPECT_TRUE(sent[3].params["coins"].is_null());
}

TEST_F(RequestBuilding, LogOutSendsADeleteWithTheApiKeyAndLogsOutAtOnce) {
    logIn();
    // The session counts as logged out as soon as this returns, yet the request still carries
    // k-0001. The key has to be put into the request before the login is dropped.
    s.LogOut();
    EXPECT_FALSE(s.IsLoggedIn());
    settle(2);
    const SentRequest r = server.sent().at(1);
    EXPECT_EQ(r.call, "login");
    EXPECT_EQ(r.fields.at("_method"), "DELETE");
    EXPECT_EQ(r.fields.at("ApiKey"), "k-0001");
    EXPECT_FALSE(r.params.contains("Platform"));

    s.LogOut();  // not logged in: nothing is sent
    // There is no event to wait for when nothing should happen, so a stray request is given a
    // fixed time to show up.
    h.pumpFor(50);
    EXPECT_EQ(server.sent().size(), 2u);
    EXPECT_FALSE(s.IsLoggedIn());
}

TEST_F(RequestBuilding, UserCodeLoginSendsUserCodeAndKeepsLastPassword) {
    s.SetLastPassword("remembered");
    // With true as the third argument the second one is a user code. It must not overwrite the
    // remembered password, while the user name is still updated.
    s.LogIn("bob", "C0DE", true);
    settle(1);
    const SentRequest r = server.sent().at(0);
    EXPECT_EQ(r.params["UserCode"], "C0DE");
    EXPECT_FALSE(r.params.contains("Password"));
    EXPECT_EQ(s.LastPassword(), "remembered");
    EXPECT_EQ(s.LastUserName(), "bob");
}

TEST_F(RequestBuilding, AnonymousLoginSendsItsIdAndTheHeldIdentity) {
    s.SetUniversalID("uid-anon");
    // This id is above 2147483647, the largest signed 32-bit value, so narrowing it to int on the
    // way would change the number.
    s.LogInAnonymous(4000000000u);
    settle(1);
    const SentRequest r = server.sent().at(0);
    EXPECT_EQ(r.params["AnonymousUserID"], 4000000000u);
    EXPECT_EQ(r.params["UniversalID"], "uid-anon");
    EXPECT_FALSE(r.params.contains("Username"));
    EXPECT_TRUE(s.IsAnonymous());
}

TEST_F(RequestBuilding, LogDataAddsTheTimeDeltaAndOnlyTheValuesGiven) {
    // Set before the login because the time delta comes from the login's answer.
    h.utcSeconds = 1'700'000'000.4;  // rounds to ...000; the server says ...100
    logIn();
    // The two calls share out the optional values between them, so each of the six is seen once as
    // given and once as left out.
    s.LogData(1'700'000'050.25, 12.5, 1, 7, std::nullopt, 10.0, 20.0, std::nullopt,
              nlohmann::json{{"Score", 3}});
    s.LogData(1'700'000'060.0, 13.0, 1, 8, std::string("Cat"), std::nullopt, std::nullopt, 5.0, std::nullopt,
              nlohmann::json::array({1, 2}));
    settle(3);
    const auto sent = server.sent();
    const nlohmann::json& first = sent[1].params;
    EXPECT_EQ(sent[1].call, "game_log");
    // The delta is 1'700'000'100 - 1'700'000'000 = 100, which moves ...050.25 to ...150.25. With
    // the unrounded clock it would be 99.6 and the stamp would end in 149.85.
    EXPECT_DOUBLE_EQ(first["Timestamp"].get<double>(), 1'700'000'150.25);
    EXPECT_EQ(first["LevelTime"], 12.5);
    EXPECT_EQ(first["Level"], 1);
    EXPECT_EQ(first["EventID"], 7);
    EXPECT_EQ(first["PositionX"], 10.0);
    EXPECT_EQ(first["PositionY"], 20.0);
    EXPECT_EQ(first["Data"], nlohmann::json({{"Score", 3}}));
    // A value not given must be missing as a key; a null in its place would fail this check too.
    for (const char* absent : {"PositionZ", "Actor", "SubEvents"})
        EXPECT_FALSE(first.contains(absent)) << absent;
    const nlohmann::json& second = sent[2].params;
    EXPECT_EQ(second["Actor"], "Cat");
    EXPECT_EQ(second["PositionZ"], 5.0);
    EXPECT_EQ(second["SubEvents"], nlohmann::json::array({1, 2}));
    for (const char* absent : {"PositionX", "PositionY", "Data"})
        EXPECT_FALSE(second.contains(absent)) << absent;
}

// A record whose data the session writes as text goes out as the very bytes of the same record
// handed over as a JSON value.
TEST_F(RequestBuilding, ARecordWrittenAsTextIsTheSameRequestAsItsJsonValue) {
    logIn();
    // Negative zero, a very large number and a repeating fraction are values that two number
    // writers can easily spell differently. The missing variant covers the optional part of an
    // actor.
    const std::vector<ActorPosition> actors = {{"Bush", 2, 4, 10.5, -0.0, 'M'},
                                               {"Cat", ActorPosition::noVariant, 9, 1e21, 1.0 / 3, 'S'}};
    // The three records cover a byte that is not valid UTF-8 along with a nested key named Data, a
    // record with nothing in it, and no record at all, which pairs with an absent value in the
    // other call.
    const std::vector<std::shared_ptr<const GameRecord>> records = {
        std::make_shared<GameRecord>(nlohmann::json{{"Score", 3}, {"Data", "bad \xff"}, {"Angle", -1.5}},
                                     actors),
        std::make_shared<GameRecord>(nlohmann::json::object(), std::vector<ActorPosition>{}),
        nullptr,
    };
    for (const auto& record : records) {
        const std::optional<nlohmann::json> value = record ? std::optional(record->ToJson()) : std::nullopt;
        s.LogData(1'700'000'050.25, 12.5, 1, 7, std::nullopt, 10.0, std::nullopt, std::nullopt, value);
        s.LogRecord(1'700'000'050.25, 12.5, 1, 7, 10.0, std::nullopt, record);
    }
    // One login and two requests for each of the three records, 7 in total. Record i then sits at
    // 1 + 2i as a value and at 2 + 2i as text.
    settle(1 + 2 * records.size());
    const auto sent = server.sent();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const SentRequest& asValue = sent.at(1 + 2 * i);
        const SentRequest& asText = sent.at(2 + 2 * i);
        // Compares the decrypted text and not the parsed parameters, since parsing would hide
        // differences in key order or number spelling.
        EXPECT_EQ(serverCipher().Decrypt(asText.fields.at("Data")),
                  serverCipher().Decrypt(asValue.fields.at("Data")))
            << "record " << i;
        EXPECT_EQ(asText.call, "game_log");
        EXPECT_EQ(asText.fields.at("ApiKey"), asValue.fields.at("ApiKey"));
    }
    EXPECT_EQ(sent.at(1).params["Data"]["ActorPositions"][1]["ActorID"], "Cat");
}

TEST_F(RequestBuilding, SurveyAndScoreListParameters) {
    logIn();
    s.GetScoreList(7, 1);
    s.GetSurvey("intro");
    s.SubmitAnswers(42, nlohmann::json::array({{{"QuestionID", "q1"}, {"Answer", 2}, {"Skip", 0}}}));
    settle(4);
    const auto sent = server.sent();
    EXPECT_EQ(sent[1].httpMethod, "GET");
    EXPECT_EQ(sent[1].params["Limit"], 7);
    EXPECT_EQ(sent[1].params["ContextLimit"], 1);
    EXPECT_FALSE(sent[1].params.contains("Tag"));
    EXPECT_EQ(sent[2].httpMethod, "GET");
    EXPECT_EQ(sent[2].call, "survey");
    EXPECT_EQ(sent[2].params["Tag"], "intro");
    EXPECT_EQ(sent[3].httpMethod, "POST");
    EXPECT_EQ(sent[3].params["SurveyInstanceID"], 42);
    EXPECT_EQ(sent[3].params["Answers"][0]["QuestionID"], "q1");
}

TEST_F(RequestBuilding, ARetryResendsTheVerySameBytes) {
    logIn();
    int attempts = 0;
    server.override = [&](const SentRequest& r) -> std::optional<Reply> {
        // The counter moves only for game_log calls because && stops early, so just the first
        // attempt at the record fails.
        if (r.call == "game_log" && attempts++ == 0) return Reply::with(500, "down");
        return std::nullopt;
    };
    bool failed = false, succeeded = false;
    s.LogData(
        1.0, 2.0, 1, 3, std::nullopt, 1.0, 2.0, std::nullopt, std::nullopt, std::nullopt,
        [&] { succeeded = true; }, [&](const LMErrorEvent&) { failed = true; });
    ASSERT_TRUE(h.pumpUntil([&] { return failed; }));
    h.utcSeconds += 1000;  // nothing about the request may change with time
    // Called without callbacks, the retry keeps those given to LogData; that is how succeeded gets
    // set below.
    EXPECT_TRUE(s.RetryQueuedRequest());
    ASSERT_TRUE(h.pumpUntil([&] { return succeeded; }));
    const auto sent = server.sent();
    // The login, the failed attempt and the resend. Equal form text includes the encrypted block,
    // so the retry has to send what was built the first time.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].formText, sent[2].formText);
    EXPECT_EQ(sent[1].path, sent[2].path);
}

}  // namespace
}  // namespace nimbrel

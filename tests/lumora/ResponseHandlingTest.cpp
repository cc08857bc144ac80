/*
 * Checks how the session turns an answer into a result, an error or a change in its own state. An
 * answer can fail by its HTTP status, by its envelope, by the code inside the envelope or by its
 * Data, and the error's kind tells these apart. A failure reaches both the caller's callback and
 * the dialog hook, and the last HTTP status is updated along the way. The fixture logs in first;
 * the connection test stands apart because its server has to disappear halfway.
 */
#include <gtest/gtest.h>

#include "SessionHarness.h"
#include "proto/Envelope.h"
#include "src/Lumora/LMCrypto.h"
#include "src/Lumora/LMError.h"

namespace nimbrel {
namespace {

using namespace lumora_testing;

struct ResponseHandling : ::testing::Test {
    ScriptedResearchServer server;
    SessionHarness h{400};
    LumoraSessionImpl& s = *h.session;
    std::vector<LMErrorEvent> hookFailures;

    void SetUp() override {
        h.init(server.baseURL());
        // Only failures are recorded, since the success hook is left empty.
        s.SetDialogCallbacks({}, [&](const LMErrorEvent& e) { hookFailures.push_back(e); });
        bool done = false;
        s.LogIn("ann", "pw", false, [&](const LMGameStatus&, const LMLogin&) { done = true; });
        EXPECT_TRUE(h.pumpUntil([&] { return done; }));
    }

    // Either result or error is set once an answer has been handled. A result that is set but
    // holds an empty element is a success without data, which differs from no result.
    struct Outcome {
        std::optional<LMXmlElement> result;
        std::optional<LMErrorEvent> error;
    };
    // Asks for the score list while the server answers every such request with `reply`.
    Outcome scoreListAnswered(const Reply& reply) {
        // The reply is copied into the handler, which stays installed after this function returns.
        // Other calls get nullopt and so the scripted default answer.
        server.override = [reply](const SentRequest& r) -> std::optional<Reply> {
            if (r.call == "game_highscore") return reply;
            return std::nullopt;
        };
        Outcome out;
        s.GetScoreList(
            0, 1, std::nullopt, [&](const LMXmlElement& e) { out.result = e; },
            [&](const LMErrorEvent& e) { out.error = e; });
        // The callbacks write to the local out, so the function waits for one of them before it
        // returns.
        EXPECT_TRUE(h.pumpUntil([&] { return out.result || out.error; }));
        return out;
    }
};

TEST_F(ResponseHandling, AnswersThatCannotBeUsedFailWithTheirKindAndStayQueued) {
    proto::Envelope garbled;
    garbled.data = "this is not base64";
    proto::Envelope wrongKey;
    // Unlike the garbled text this does decode as base64, so the failure has to come from a later
    // step.
    wrongKey.data = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    struct Case {
        std::string name;
        Reply reply;
        std::string kind;
        std::string text;
        int lastStatus;
    };
    const std::string redirection = "Wrong handler called due to redirection!";
    const std::string noXml = "OnComplete called but the response doesn't contain valid XML.";
    const std::string badData = "Failed to interprety the XML data.";
    Reply redirect = Reply::redirect("/elsewhere");
    // Fixes the exact code, because the case expects to find it again as the last HTTP status.
    redirect.status = 301;
    // Each row gives the name, the answer, the expected kind and text, and the last HTTP status.
    // The server error carries a valid envelope with code 200 to show that the HTTP status is
    // judged first. An empty text means that the wording is not checked, and status 0 means that
    // no answer came.
    const std::vector<Case> cases = {
        {"redirect", redirect, "Redirection Fix", redirection, 301},
        {"server error", Reply::with(500, envelope(200)), "Redirection Fix", redirection, 500},
        {"not XML", Reply::with(200, "<<<nonsense"), "OnComplete XML Error", noXml, 200},
        {"empty body", Reply::with(200, ""), "OnComplete XML Error", noXml, 200},
        {"no http_code", Reply::with(200, "<response><Data>x</Data></response>"), "OnComplete XML Error",
         noXml, 200},
        {"garbled Data", Reply::with(200, proto::buildEnvelope(garbled)), "XML Error", badData, 200},
        {"Data under another key", Reply::with(200, proto::buildEnvelope(wrongKey)), "XML Error", badData,
         200},
        {"Data that is not XML", Reply::with(200, envelope(200, std::string("plain words"))), "XML Error",
         badData, 200},
        {"a server that never answers", Reply::never(), "Timeout", "", 0},
    };
    for (const Case& c : cases) {
        // The hook list grows across cases and with anything the logins report, so it is emptied
        // to make the count of one below hold for this case alone.
        hookFailures.clear();
        const Outcome out = scoreListAnswered(c.reply);
        ASSERT_TRUE(out.error) << c.name;
        EXPECT_FALSE(out.result) << c.name;
        EXPECT_EQ(out.error->kind, c.kind) << c.name;
        if (!c.text.empty()) {
            EXPECT_EQ(out.error->text, c.text) << c.name;
        }
        // Only a failed connection reads as an empty answer; unusable answers carry none.
        if (c.kind == "Timeout") {
            EXPECT_EQ(out.error->responseBody, "") << c.name;
        } else {
            EXPECT_FALSE(out.error->responseBody) << c.name;
        }
        EXPECT_EQ(s.LastHTTPStatus(), c.lastStatus) << c.name;
        ASSERT_EQ(hookFailures.size(), 1u) << c.name;
        EXPECT_EQ(hookFailures[0].kind, c.kind) << c.name;
        EXPECT_TRUE(s.HasQueuedRequests()) << c.name;
        // Clear the stalled request before the next case (a login empties the queue).
        server.override = {};
        bool done = false;
        // The failed request would otherwise stay at the head and be sent again before the next
        // case's own request.
        s.LogIn("ann", "pw", false, [&](const LMGameStatus&, const LMLogin&) { done = true; });
        ASSERT_TRUE(h.pumpUntil([&] { return done; })) << c.name;
    }
}

TEST_F(ResponseHandling, AnHttpCodeOutsideSuccessInsideHttp200IsAFailureWithTheBody) {
    const std::string body = envelope(403, std::nullopt, std::string("Logged in elsewhere."));
    // The transport succeeds with 200 while the envelope says 403. The inner code decides: it
    // makes this a failure, and it is what the error and the last status report.
    const Outcome out = scoreListAnswered(Reply::with(200, body));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->type, LMErrorEvent::Type::ServerStatus);
    EXPECT_EQ(out.error->httpStatus, 403);
    // Unlike the unusable answers, this one was understood, so the caller gets the body as
    // received.
    EXPECT_EQ(out.error->responseBody, body);
    EXPECT_NE(out.error->text.find("Logged in elsewhere."), std::string::npos);
    EXPECT_EQ(s.LastHTTPStatus(), 403);
    EXPECT_EQ(hookFailures.size(), 1u);
}

TEST_F(ResponseHandling, AnEnvelopeWithoutDataSucceedsWithNoResult) {
    const Outcome out = scoreListAnswered(Reply::with(200, envelope(200)));
    // The outer check says that the success callback ran; the next one says that the element it
    // was given is empty.
    ASSERT_TRUE(out.result);
    EXPECT_FALSE(*out.result);
    EXPECT_FALSE(s.HasQueuedRequests());
    EXPECT_EQ(s.LastHTTPStatus(), 200);
}

TEST_F(ResponseHandling, TheResultElementReachesTheCaller) {
    const std::string xml =
        "<result><Rank>2</Rank><Highscores><Highscore><Score>9</Score></Highscore></Highscores></result>";
    // The envelope uses 201 so that its code can be told apart from the HTTP status 200.
    const Outcome out = scoreListAnswered(Reply::with(200, envelope(201, xml)));
    // Checks that there is a result and that it holds an element before either is used below.
    ASSERT_TRUE(out.result && *out.result);
    EXPECT_STREQ(out.result->element().child("Rank").text().get(), "2");
    EXPECT_EQ(out.result->element().child("Highscores").child("Highscore").child("Score").text().as_int(), 9);
    EXPECT_EQ(s.LastHTTPStatus(), 201) << "the envelope's own code replaces the HTTP status";
}

TEST_F(ResponseHandling, LoginAndStatusResultsUpdateTheSession) {
    server.override = [](const SentRequest& r) -> std::optional<Reply> {
        if (r.call == "game_status") return Reply::with(200, envelope(200, statusResult(true, false, false)));
        // The server time is 30 seconds behind 1'700'000'000, and the last argument marks the
        // login as a continued one.
        if (r.call == "login")
            return Reply::with(200, envelope(200, loginResult("k-2", "uid-9", 1'700'000'000 - 30, true)));
        return std::nullopt;
    };
    std::optional<LMLogin> login;
    h.utcSeconds = kDeviceEpoch;
    s.LogIn("ann", "pw", false, [&](const LMGameStatus& st, const LMLogin& l) {
        EXPECT_TRUE(st.IsGameLoggingEnabled());
        login = l;
    });
    ASSERT_TRUE(h.pumpUntil([&] { return login.has_value(); }));
    EXPECT_TRUE(login->IsContinued());
    EXPECT_EQ(login->ApiKey(), "k-2");

    // The login's status allowed logging; the status call now turns it off.
    std::optional<LMGameStatus> status;
    s.GameStatus([&](const LMGameStatus& st) { status = st; });
    ASSERT_TRUE(h.pumpUntil([&] { return status.has_value(); }));
    EXPECT_FALSE(status->IsGameLoggingEnabled());
    std::optional<LMErrorEvent> refused;
    s.LogData(1, 1, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
              {}, [&](const LMErrorEvent& e) { refused = e; });
    // No pumping is needed here, because the refusal is reported from inside LogData and the
    // record never waits for an answer.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, LMError::MSG_GameLoggingDisabled);

    // The time delta (server minus device, whole seconds) shifts every record's time stamp.
    server.override = [](const SentRequest& r) -> std::optional<Reply> {
        if (r.call == "login")
            return Reply::with(200, envelope(200, loginResult("k-3", "uid-9", 1'700'000'000 - 30, true)));
        return std::nullopt;
    };
    bool again = false;
    // A new login brings its own status, which allows logging again. Without it the record below
    // would be refused like the one above.
    s.LogIn("ann", "pw", false, [&](const LMGameStatus&, const LMLogin&) { again = true; });
    ASSERT_TRUE(h.pumpUntil([&] { return again; }));
    s.LogData(1'700'000'000.5, 1, 1, 1);
    // Waits for the record to reach the server, so that back() in the checks below is the record
    // and not the login.
    ASSERT_TRUE(h.pumpUntil([&] { return server.sent().back().call == "game_log"; }));
    // The delta is -30, so the stamp 1'700'000'000.5 goes out as 1'699'999'970.5.
    EXPECT_DOUBLE_EQ(server.sent().back().params["Timestamp"].get<double>(), 1'700'000'000.5 - 30);
    EXPECT_EQ(server.sent().back().fields.at("ApiKey"), "k-3");
}

TEST_F(ResponseHandling, FetchTurnsTheResultIntoVariables) {
    server.override = [](const SentRequest& r) -> std::optional<Reply> {
        if (r.call == "game_data")
            return Reply::with(200, envelope(200, std::string("<result><coins>12</coins><hat/></result>")));
        return std::nullopt;
    };
    std::optional<LMVariables> got;
    s.Fetch(LMVariables::FromStringArray({"coins", "hat"}), [&](const LMVariables& v) { got = v; });
    ASSERT_TRUE(h.pumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->Get("coins"), "12");
    // An element without text, here hat, yields no variable at all, even though its name was asked
    // for.
    EXPECT_FALSE(got->Has("hat"));
}

// Uses no fixture, because the server must end before the harness does. The inner block limits the
// server's life while the session keeps its address.
TEST(ConnectionFailures, AreIOErrorsWithAnEmptyAnswerAndStatusZero) {
    SessionHarness h;
    std::optional<LMErrorEvent> first, second;
    {
        ScriptedResearchServer server;
        server.override = [](const SentRequest&) -> std::optional<Reply> {
            // The refusal leaves 403 as the last status, which gives the second attempt an old
            // value to replace.
            return Reply::with(200, envelope(403, std::nullopt, std::string("Logged in elsewhere.")));
        };
        h.init(server.baseURL());
        h.session->LogIn("ann", "pw", false, {}, [&](const LMErrorEvent& e) { first = e; });
        ASSERT_TRUE(h.pumpUntil([&] { return first.has_value(); }));
        EXPECT_EQ(h.session->LastHTTPStatus(), 403);
    }
    // The server is gone: the next attempt cannot connect, and no earlier status lingers.
    h.session->LogIn("ann", "pw", false, {}, [&](const LMErrorEvent& e) { second = e; });
    ASSERT_TRUE(h.pumpUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second->type, LMErrorEvent::Type::IOError);
    EXPECT_EQ(second->kind, "IOError");
    EXPECT_EQ(second->responseBody, "");
    EXPECT_EQ(second->httpStatus, 0);
    // A failed connection has no HTTP status, so 0 must take the place of the 403 from the first
    // attempt.
    EXPECT_EQ(h.session->LastHTTPStatus(), 0);
}

}  // namespace
}  // namespace nimbrel

// Gameplay records: what is stored, resent requests stored once, and the export for analysis.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestServer.h"
#include "server/Export.h"

namespace {

using namespace testing_support;
using nimbrel::server::Connection;

// Runs a server per test, sends gameplay records, scores and survey answers to it through
// logged-in clients, then checks what reached the database and the exported files. Two helpers
// read results back: one counts a table's rows, the other splits an exported file into lines. The
// tests share one sample record, kRecord, and copy it before changing a field. A client must log
// in before it posts, and the row counts asserted along a test build on one another, so the order
// of calls matters.
std::int64_t count(nimbrel::server::Store& db, const std::string& table) {
    return db.read([&](Connection& c) {
        auto& q = c.query("SELECT COUNT(*) FROM " + table);
        q.step();
        return q.integer(0);
    });
}

// Dropping a trailing carriage return makes CRLF and LF files compare alike. A file that cannot be
// opened gives an empty vector, which the size assertions in the export test catch.
std::vector<std::string> lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// The fractions .25 and .5 are exact in binary, so these numbers can be compared as printed text.
// PositionZ and Actor are absent, which is how the tests reach empty columns.
const nlohmann::json kRecord = {
    {"Timestamp", 1767000000.25},
    {"LevelTime", 12.5},
    {"Level", 1},
    {"EventID", 7},
    {"PositionX", 300.5},
    {"PositionY", 420},
    {"Data",
     {{"Tutorial", 0}, {"Energy", 80}, {"Data", "Type=Ascent"}, {"ActorPositions", nlohmann::json::array()}}},
};

TEST(GameLog, StoresEachRecordWithItsSessionAndPlayer) {
    TestServer server;
    server.addUser("ada", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    const Reply r = ada.call("game_log", Verb::Post, kRecord);
    ASSERT_EQ(r.code, 200) << r.body;
    EXPECT_FALSE(r.result);  // acknowledged without a result

    const auto row = server.db().read([](Connection& c) {
        auto& q = c.query(
            "SELECT e.game_id, a.user_name, e.session_id, e.timestamp, e.level_time, e.level, e.event_id, "
            "e.position_x, e.position_y, e.position_z, e.record FROM events e JOIN accounts a ON "
            "a.id=e.account_id");
        EXPECT_TRUE(q.step());
        // std::fixed prints six decimals, so 12.5 becomes 12.500000. The session number is not
        // known beforehand, so the row only shows that it is positive, printed as 1. The closing 1
        // comes from isNull, since kRecord has no PositionZ.
        std::ostringstream s;
        s << q.integer(0) << '|' << q.text(1) << '|' << (q.integer(2) > 0) << '|' << std::fixed << q.real(3)
          << '|' << q.real(4) << '|' << q.integer(5) << '|' << q.integer(6) << '|' << q.real(7) << '|'
          << q.real(8) << '|' << q.isNull(9);
        return std::make_pair(s.str(), nlohmann::json::parse(q.text(10)));
    });
    EXPECT_EQ(row.first, "18|ada|1|1767000000.250000|12.500000|1|7|300.500000|420.000000|1");
    EXPECT_EQ(row.second, kRecord["Data"]);
}

// Bytes encrypted once and sent twice stand for a client that resends. The event count is 1 after
// the resend and 2 after the fresh call, and it stays 2 from there on.
TEST(GameLog, AResentRequestIsAnsweredAgainAndStoredOnce) {
    TestServer server;
    server.addUser("ada", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    const std::string data = ada.encryptParams(kRecord, false);
    const Reply first = ada.send("game_log", Verb::Post, data, false);
    const Reply again = ada.send("game_log", Verb::Post, data, false);
    EXPECT_EQ(first.code, 200);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(count(server.db(), "events"), 1);

    // The same record in a new request (a new IV) is a new record.
    EXPECT_EQ(ada.call("game_log", Verb::Post, kRecord).code, 200);
    EXPECT_EQ(count(server.db(), "events"), 2);

    // A late resend after the session was superseded still gets its first answer, and adds nothing.
    Client other(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(other.logIn("ada", "pw").code, 200);
    // The old bytes still get 200 although ada's session has been replaced, while her fresh call
    // gets 403. Finding an already handled request must therefore not depend on the session being
    // live.
    EXPECT_EQ(ada.send("game_log", Verb::Post, data, false).code, 200);
    EXPECT_EQ(ada.call("game_log", Verb::Post, kRecord).code, 403);
    EXPECT_EQ(count(server.db(), "events"), 2);

    // Score submissions are deduplicated the same way.
    const std::string score = other.encryptParams({{"Score", 9}}, false);
    EXPECT_EQ(other.send("game_highscore", Verb::Post, score, false).code, 200);
    EXPECT_EQ(other.send("game_highscore", Verb::Post, score, false).code, 200);
    // Two stored log requests and one score make 3. The resends, the refused call and the logins
    // add no row.
    EXPECT_EQ(count(server.db(), "handled_requests"), 3);
}

// A request is recognised by its bytes together with the player, not by the session: ada's resend
// after a new login leaves 1 event, bo's identical bytes make it 2.
TEST(GameLog, ARecordResentUnderTheSamePlayersNextLoginIsStoredOnceAndOnlyForThem) {
    TestServer server;
    server.addUser("ada", "pw");
    server.addUser("bo", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    const std::string data = ada.encryptParams(kRecord, false);
    ASSERT_EQ(ada.send("game_log", Verb::Post, data, false).code, 200);

    // The game never heard the answer, logged in again and sends the same bytes under the new
    // session: answered as before, stored once.
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    const Reply again = ada.send("game_log", Verb::Post, data, false);
    EXPECT_EQ(again.code, 200) << again.body;
    EXPECT_EQ(count(server.db(), "events"), 1);

    // The same bytes from another player are that player's record.
    Client bo(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(bo.logIn("bo", "pw").code, 200);
    EXPECT_EQ(bo.send("game_log", Verb::Post, data, false).code, 200);
    EXPECT_EQ(count(server.db(), "events"), 2);
}

TEST(GameLog, RefusesFieldsOfTheWrongTypeOrSize) {
    TestServer server;
    server.addUser("ada", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    // Each entry changes or adds one field of an otherwise valid record, so a 400 can be traced to
    // that field. 4294967296 is 2^32, one more than an unsigned 32-bit integer holds. The two
    // Actor cases are a text of 100 characters and one with a control character; the last case is
    // an unknown field name.
    const std::pair<const char*, nlohmann::json> changes[] = {
        {"Timestamp", "yesterday"},
        {"EventID", 4294967296LL},
        {"Level", 1.5},
        {"Data", "Type=Ascent"},
        {"SubEvents", {{"a", 1}}},
        {"Actor", std::string(100, 'a')},
        {"Actor", "bell\x07"},
        {"Mystery", 1},
    };
    for (const auto& [field, value] : changes) {
        nlohmann::json record = kRecord;
        record[field] = value;
        EXPECT_EQ(ada.call("game_log", Verb::Post, record).code, 400) << field;
    }
    nlohmann::json missing = kRecord;
    missing.erase("EventID");
    EXPECT_EQ(ada.call("game_log", Verb::Post, missing).code, 400);
    EXPECT_EQ(count(server.db(), "events"), 0);
}

TEST(Export, WritesKnownRecordsForAnalysis) {
    TestServer server;
    server.addUser("ada", "pw");
    server.addUser("bob", "pw");
    nimbrel::server::addSurvey(
        server.db(), TestServer::kGameId,
        "<Survey Tag='s'><Questions><Question ID='q1' Type='Slider'><Prompt>How?</Prompt>"
        "<MinValue>1</MinValue><MaxValue>3</MaxValue></Question></Questions></Survey>",
        "");
    Client ada(server.port(), TestServer::kGameId, server.key());
    Client bob(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    ASSERT_EQ(bob.logIn("bob", "pw").code, 200);
    ASSERT_EQ(ada.call("game_log", Verb::Post, kRecord).code, 200);
    // The comma and the quotes in bob's text exercise CSV quoting, and the missing PositionY gives
    // an empty column. EventID 8 tells his record from ada's 7.
    nlohmann::json second = kRecord;
    second["EventID"] = 8;
    second["Data"]["Data"] = "Outcome=Death|Highscore=1, \"quoted\"";
    second.erase("PositionY");
    ASSERT_EQ(bob.call("game_log", Verb::Post, second).code, 200);
    ASSERT_EQ(ada.call("game_highscore", Verb::Post, {{"Score", 480}}).code, 200);
    // The survey is fetched first because the reply carries the instance number that the posted
    // answers must name. The answer 2 lies within the slider's range of 1 to 3.
    const Reply survey = ada.call("survey", Verb::Get, {{"Tag", "s"}});
    const auto instance = survey.root().child("SurveyInstanceID").text().as_llong();
    ASSERT_EQ(ada.call("survey", Verb::Post,
                       {{"SurveyInstanceID", instance},
                        {"Answers", {{{"QuestionID", "q1"}, {"Answer", 2}, {"Skip", 0}}}}})
                  .code,
              200);

    // Each stored row knows the request it came from (SHA-256 of its Data, 64 hex digits).
    for (const char* table : {"events", "scores", "survey_answers"})
        EXPECT_EQ(server.db().read([&](Connection& c) {
            // NULL needs its own test: LENGTH of NULL is NULL, and comparing that with 64 would
            // not select the row. The query counts offending rows, so 0 is the wanted result.
            auto& q = c.query(std::string("SELECT COUNT(*) FROM ") + table +
                              " WHERE request_hash IS NULL OR LENGTH(request_hash)<>64");
            q.step();
            const auto n = q.integer(0);
            q.reset();
            return n;
        }),
                  0)
            << table;

    TempDir out;
    const auto counts = nimbrel::server::exportData(server.db(), nimbrel::server::ExportFormat::Csv,
                                                    out.path().string(), std::nullopt);
    EXPECT_EQ(counts.events, 2);
    EXPECT_EQ(counts.scores, 1);
    EXPECT_EQ(counts.answers, 1);
    const auto events = lines(out.path() / "events.csv");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0],
              "event_row,game_id,account_id,player_kind,user_name,anonymous_user_id,universal_id,session_id,"
              "received_at,timestamp,level_time,level,event_id,actor,position_x,position_y,position_z,record,"
              "sub_events,request_hash");
    EXPECT_NE(events[1].find(",registered,ada,,"), std::string::npos) << events[1];
    // Reads as timestamp, level_time, level, event_id, empty actor, position_x, position_y, empty
    // position_z. In bob's line below, position_y is empty as well, hence three commas after
    // 300.5.
    EXPECT_NE(events[1].find(",1767000000.25,12.5,1,7,,300.5,420,,"), std::string::npos) << events[1];
    EXPECT_NE(events[2].find(",1767000000.25,12.5,1,8,,300.5,,,"), std::string::npos) << events[2];
    // The record is one quoted CSV field with its quotes doubled.
    EXPECT_NE(
        events[2].find(R"("{""ActorPositions"":[],""Data"":""Outcome=Death|Highscore=1, \""quoted\"""")"),
        std::string::npos)
        << events[2];
    const auto scores = lines(out.path() / "scores.csv");
    ASSERT_EQ(scores.size(), 2u);
    EXPECT_NE(scores[1].find(",registered,ada,,"), std::string::npos);
    EXPECT_NE(scores[1].find(",,480,"), std::string::npos) << scores[1];
    const auto answers = lines(out.path() / "survey_answers.csv");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_NE(answers[1].find(",s," + std::to_string(instance) + ","), std::string::npos) << answers[1];
    EXPECT_NE(answers[1].find(",ada,"), std::string::npos);
    EXPECT_NE(answers[1].find(",q1,Slider,2,0,"), std::string::npos) << answers[1];

    nimbrel::server::exportData(server.db(), nimbrel::server::ExportFormat::JsonLines, out.path().string(),
                                TestServer::kGameId);
    const auto jsonl = lines(out.path() / "events.jsonl");
    ASSERT_EQ(jsonl.size(), 2u);
    const auto first = nlohmann::json::parse(jsonl[0]);
    EXPECT_EQ(first["user_name"], "ada");
    EXPECT_EQ(first["event_id"], 7);
    // A missing position is an explicit null here, where the CSV has an empty field.
    EXPECT_EQ(first["position_z"], nullptr);
    EXPECT_EQ(first["record"], kRecord["Data"]);
    EXPECT_EQ(nlohmann::json::parse(jsonl[1])["record"]["Data"], "Outcome=Death|Highscore=1, \"quoted\"");
    // No record belongs to game 99, so the count is 0. The lines checked above are already in
    // memory and unaffected by this further export.
    EXPECT_TRUE(nimbrel::server::exportData(server.db(), nimbrel::server::ExportFormat::JsonLines,
                                            out.path().string(), 99)
                    .events == 0);
}

}  // namespace

// The tables made for analysis: records flattened into typed columns, one row per game, the
// sessions and players, skipped survey answers as missing values; and the files as pandas reads
// them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ServerProgram.h"
#include "TestServer.h"
#include "server/AnalysisExport.h"

namespace {

using namespace testing_support;
using nimbrel::server::ExportFormat;
using nlohmann::json;

// A file that cannot be opened gives an empty vector, and a line that is not JSON throws. Callers
// therefore assert the number of rows before they index into them.
std::vector<json> jsonLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<json> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(json::parse(line));
    return out;
}

// Timestamp is a fixed start plus levelTime, so the absolute times and the level times of a game
// agree and the exported start and end can be compared exactly.
json record(int eventId, double levelTime, json data) {
    return {{"Timestamp", 1767000000.0 + levelTime},
            {"LevelTime", levelTime},
            {"Level", 1},
            {"EventID", eventId},
            {"PositionX", 180},
            {"PositionY", 360.5},
            {"Data", std::move(data)}};
}

// Ada plays a game to its end and starts a second that never ends; she answers a survey,
// skipping one question. Bob only logs in.
class AnalysisExport : public ::testing::Test {
  protected:
    // A failed ASSERT in here ends the set-up, and the test body is then not run, so the tests can
    // count on all five records and both answers being stored.
    void SetUp() override {
        server.addUser("ada", "pw");
        server.addUser("bob", "pw");
        nimbrel::server::addSurvey(
            server.db(), TestServer::kGameId,
            "<Survey Tag='s'><Questions><Question ID='q1' "
            "Type='Slider'><Prompt>How?</Prompt><MinValue>1</MinValue>"
            "<MaxValue>3</MaxValue></Question><Question ID='q2' Type='Slider'><Prompt>Why?</Prompt>"
            "<MinValue>1</MinValue><MaxValue>3</MaxValue></Question></Questions></Survey>",
            "");
        // Each login opens a session. That is why the export has two sessions and two players
        // although Bob sends no record.
        Client ada(server.port(), TestServer::kGameId, server.key());
        Client bob(server.port(), TestServer::kGameId, server.key());
        ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
        ASSERT_EQ(bob.logIn("bob", "pw").code, 200);
        // The fields shared by all records. It has no "Data" text, so the last record posted,
        // which uses it unchanged, has no key=value pairs to flatten.
        const json base = {
            {"Tutorial", 1}, {"Energy", 100}, {"Score", 0}, {"Mate", 0}, {"ActorPositions", json::array()}};
        json start = base;
        start["Data"] = "Version=0.1";
        // Covers the conversions in one record: a score sent as text, a fractional energy,
        // negative coordinates, a Data text with one pair that gets its own column and one that
        // does not, and an actor list with one entry.
        json crash = base;
        crash.update({{"Energy", 62.5},
                      {"Score", "150"},
                      {"Mate", 2},
                      {"ClickX", -2},
                      {"ClickY", -2},
                      {"Data", "EnergyCost=38|Mood=grim"},
                      {"ActorPositions",
                       {{{"ActorID", "Bush1"}, {"InstanceID", 3}, {"X", 400}, {"Y", 560}, {"Size", "M"}}}}});
        // Score 151 and Mate 2 are what the finished game's row is worked out from: the multiplier
        // is 3 and the final score 151 * 3 = 453.
        json end = base;
        end.update({{"Score", 151}, {"Mate", 2}, {"Data", "Outcome=Death|Highscore=1"}});
        // The order matters: events 1, 21 and 2 make the finished game, and the next event 1 opens
        // the second one. That second start has the same Timestamp as the first, so sorting by
        // time would mix the two games; the tests expect the rows in the order posted.
        for (const json& r : {record(1, 0, start), record(21, 30.5, crash), record(2, 31, end),
                              record(1, 0, start), record(13, 2.25, base)})
            ASSERT_EQ(ada.call("game_log", Verb::Post, r).code, 200);
        const Reply survey = ada.call("survey", Verb::Get, {{"Tag", "s"}});
        // The answers must name the survey instance the server handed out with the questions, so
        // the survey is fetched before it is answered.
        const auto instance = survey.root().child("SurveyInstanceID").text().as_llong();
        // q2 is sent with the answer 0, which lies outside its range of 1 to 3, together with Skip
        // 1. The export must go by the skip mark and not show that 0.
        ASSERT_EQ(ada.call("survey", Verb::Post,
                           {{"SurveyInstanceID", instance},
                            {"Answers",
                             {{{"QuestionID", "q1"}, {"Answer", 2}, {"Skip", 0}},
                              {{"QuestionID", "q2"}, {"Answer", 0}, {"Skip", 1}}}}})
                      .code,
                  200);
    }

    // googletest builds a new fixture object for each test, so each one starts with its own server
    // and its own output folder.
    TestServer server;
    TempDir out;
};

TEST(AnalysisColumns, CodebookKeysBecomeSnakeCaseColumnNames) {
    // A run of capitals counts as one word: "ContactActorID" gives contact_actor_id, not
    // contact_actor_i_d, and the first capital gets no underscore before it.
    const std::pair<const char*, const char*> cases[] = {{"Tutorial", "tutorial"},
                                                         {"EfficiencyBox", "efficiency_box"},
                                                         {"ContactActorID", "contact_actor_id"},
                                                         {"ClickX", "click_x"},
                                                         {"ID", "id"},
                                                         {"PercentageEaten", "percentage_eaten"},
                                                         {"InstanceID", "instance_id"}};
    for (const auto& [key, column] : cases)
        EXPECT_EQ(nimbrel::server::columnNameOf(key), column);
}

TEST_F(AnalysisExport, RecordsBecomeTypedColumnsAndGamesRows) {
    // The last argument narrows the export; nullopt leaves it open, so everything SetUp stored is
    // written.
    const auto counts = nimbrel::server::exportAnalysis(server.db(), ExportFormat::JsonLines,
                                                        out.path().string(), std::nullopt);
    // Three records of the finished game and two of the unfinished one.
    EXPECT_EQ(counts.events, 5);
    EXPECT_EQ(counts.games, 2);
    EXPECT_EQ(counts.sessions, 2);
    EXPECT_EQ(counts.players, 2);

    const auto events = jsonLines(out.path() / "events_flat.jsonl");
    ASSERT_EQ(events.size(), 5u);
    // Row 1 is the crash because it was posted second. The reference is const, and reading an
    // absent key of a const json object is undefined, so each column named below has to be present
    // in the row, if only as null.
    const json& crash = events[1];
    EXPECT_EQ(crash["event_name"], "crash");
    EXPECT_EQ(crash["score"], 150) << "a number sent as text is a number";
    EXPECT_EQ(crash["energy"], 62.5);
    EXPECT_EQ(crash["mate"], 2);
    EXPECT_EQ(crash["click_x"], -2);
    // "EnergyCost=38" in the Data text becomes a numeric column of its own, with the data_ prefix
    // and the key in snake case.
    EXPECT_EQ(crash["data_energy_cost"], 38);
    EXPECT_EQ(crash["data_other"], "Mood=grim") << "a pair the codebook does not list is kept";
    EXPECT_EQ(crash["actor_count"], 1);
    EXPECT_EQ(crash["actor_positions"][0]["ActorID"], "Bush1");
    EXPECT_EQ(crash["efficiency"], nullptr) << "a field the record lacks is missing";
    // "0.1" stays text although it looks like a number, while data_highscore below comes out as
    // the number 1.
    EXPECT_EQ(events[0]["data_version"], "0.1");
    EXPECT_EQ(events[2]["data_outcome"], "Death");
    EXPECT_EQ(events[2]["data_highscore"], 1);

    const auto games = jsonLines(out.path() / "games.jsonl");
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[0]["user_name"], "ada");
    EXPECT_EQ(games[0]["game_number"], 1);
    EXPECT_EQ(games[0]["outcome"], "Death");
    EXPECT_EQ(games[0]["new_highscore"], 1);
    // From level time 0 at the start to 31 at the end.
    EXPECT_EQ(games[0]["length_s"], 31);
    EXPECT_EQ(games[0]["score"], 151);
    EXPECT_EQ(games[0]["multiplier"], 3);
    EXPECT_EQ(games[0]["final_score"], 453);
    EXPECT_EQ(games[0]["tutorial"], 1);
    EXPECT_EQ(games[0]["records"], 3);
    // Timestamp 1767000000 written in UTC with microseconds; the end is 31 seconds later.
    EXPECT_EQ(games[0]["started_at"], "2025-12-29T09:20:00.000000Z");
    EXPECT_EQ(games[0]["ended_at"], "2025-12-29T09:20:31.000000Z");
    EXPECT_EQ(games[1]["game_number"], 2);
    EXPECT_EQ(games[1]["outcome"], "unfinished");
    // No end record arrived, so whether there was a highscore is unknown: null, not 0.
    EXPECT_EQ(games[1]["new_highscore"], nullptr);
    EXPECT_EQ(games[1]["records"], 2);

    const auto sessions = jsonLines(out.path() / "sessions.jsonl");
    ASSERT_EQ(sessions.size(), 2u);
    // Bob logged in second and never logged out, so his session is the second row and still live.
    EXPECT_EQ(sessions[1]["user_name"], "bob");
    EXPECT_EQ(sessions[1]["state"], "live");
    const auto players = jsonLines(out.path() / "players.jsonl");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]["player_kind"], "registered");
    EXPECT_EQ(players[0]["anonymous_user_id"], nullptr);
    // The enrolment time depends on when the test runs, so only its form is checked: a text with
    // the 'T' between date and time.
    EXPECT_NE(players[0]["enrolled_at"].get<std::string>().find('T'), std::string::npos);

    const auto answers = jsonLines(out.path() / "survey_answers_flat.jsonl");
    ASSERT_EQ(answers.size(), 2u);
    // The answer was posted as the number 2 but is exported as text.
    EXPECT_EQ(answers[0]["answer"], "2");
    EXPECT_EQ(answers[0]["skipped"], 0);
    EXPECT_EQ(answers[1]["answer"], nullptr) << "a skipped answer is missing, not 0";
    EXPECT_EQ(answers[1]["skipped"], 1);

    // This export goes to the same folder as the first, so it has to come after the files have
    // been read.
    EXPECT_EQ(
        nimbrel::server::exportAnalysis(server.db(), ExportFormat::JsonLines, out.path().string(), 99).games,
        0);
}

// pandas (Debian's python3-pandas) reads both formats with the columns and types the tables
// promise: numbers as numbers, missing values as missing.
TEST_F(AnalysisExport, PandasLoadsBothFormatsWithTheirTypes) {
    // Both formats can share the folder because the file names differ in their extension.
    for (const auto format : {ExportFormat::Csv, ExportFormat::JsonLines})
        nimbrel::server::exportAnalysis(server.db(), format, out.path().string(), std::nullopt);
    const auto script = out.path() / "check.py";
    // The stream is a temporary that is closed at the end of this statement, so the script is
    // complete on disk before Python starts. Its checks allow an integer or a float type for the
    // scores because pandas turns an integer column with missing values into floats. Only the
    // crash record has an EnergyCost, hence four missing values in five rows.
    std::ofstream(script) << R"(import sys, pandas as pd
folder = sys.argv[1]
for ext, read in (("csv", pd.read_csv), ("jsonl", lambda p: pd.read_json(p, lines=True))):
    events = read(f"{folder}/events_flat.{ext}")
    assert list(events.columns[:12]) == ["event_row", "game_id", "account_id", "player_kind", "user_name",
        "anonymous_user_id", "session_id", "received_at", "timestamp", "level_time", "event_id", "event_name"], ext
    assert events["score"].dtype.kind in "if", (ext, events["score"].dtype)
    assert events["energy"].dtype.kind == "f", ext
    assert events["data_energy_cost"].dtype.kind == "f" and events["data_energy_cost"].isna().sum() == 4, ext
    assert events.loc[1, "event_name"] == "crash", ext
    games = read(f"{folder}/games.{ext}")
    assert list(games["outcome"]) == ["Death", "unfinished"], ext
    assert games["final_score"].dtype.kind in "if" and games.loc[0, "final_score"] == 453, ext
    answers = read(f"{folder}/survey_answers_flat.{ext}")
    assert answers["answer"].isna().tolist() == [False, True], ext
    sessions = read(f"{folder}/sessions.{ext}")
    players = read(f"{folder}/players.{ext}")
    assert len(sessions) == 2 and len(players) == 2, ext
print("pandas read every table")
)";
    // A failed assert ends Python with a non-zero status, and its message, which names the file
    // format, is in the output shown here. The test does not skip when Python or pandas is not
    // installed; it fails.
    const auto ran = runProgram({"/usr/bin/python3", script.string(), out.path().string()});
    EXPECT_EQ(ran.status, 0) << ran.output;
    // Printed as the script's last step, so finding it shows that the checks ran to the end for
    // both formats.
    EXPECT_NE(ran.output.find("pandas read every table"), std::string::npos) << ran.output;
}

}  // namespace

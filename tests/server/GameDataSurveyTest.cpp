// Per-player game data and researcher-defined surveys.

#include <gtest/gtest.h>

#include "TestServer.h"
#include "server/Survey.h"

namespace {

using namespace testing_support;

// One question of each kind the tests use. Later checks rely on these exact values: q1 has
// CanClose 0 and option 2 last, q2 has options 3 and 5, and q3 is a slider with end labels.
constexpr const char* kSurvey = R"(<?xml version="1.0"?>
<Survey Tag="after-tutorial">
  <Questions>
    <Question ID="q1" Type="SingleChoice" CanClose="0">
      <Prompt>How did you like flying?</Prompt>
      <Options><Option ID="1">A lot</Option><Option ID="2">Not much</Option></Options>
    </Question>
    <Question ID="q2" Type="MultipleChoice">
      <Prompt>What did you eat?</Prompt>
      <Options><Option ID="3">Worms</Option><Option ID="5">Berries</Option></Options>
    </Question>
    <Question ID="q3" Type="Slider">
      <Prompt>How hard was it?</Prompt>
      <MinValue>1</MinValue><MaxValue>5</MaxValue><MinValueText>Easy</MinValueText><MaxValueText>Hard</MaxValueText>
    </Question>
  </Questions>
</Survey>)";

// Two players of the same game share one server, which shows that values belong to a player and
// not to the game.
TEST(GameData, StoresFetchesAndDeletesPerPlayer) {
    TestServer server;
    server.addUser("ada", "pw");
    server.addUser("bob", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    Client bob(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    ASSERT_EQ(bob.logIn("bob", "pw").code, 200);

    ASSERT_EQ(ada.call("game_data", Verb::Post, {{"level", "3"}, {"coins", 12}, {"note", "a <b> & c"}}).code,
              200);
    // A Get names the wanted entries as keys with null values. Each one found comes back as a
    // child element of the reply, and an unknown name is left out without making the request fail.
    const Reply got =
        ada.call("game_data", Verb::Get,
                 {{"level", nullptr}, {"coins", nullptr}, {"note", nullptr}, {"missing", nullptr}});
    ASSERT_EQ(got.code, 200);
    EXPECT_EQ(got.text("level"), "3");
    // Posted as a number but returned as text. The note beside it contains markup characters,
    // which have to survive the XML reply.
    EXPECT_EQ(got.text("coins"), "12");
    EXPECT_EQ(got.text("note"), "a <b> & c");
    EXPECT_FALSE(got.root().child("missing"));
    EXPECT_FALSE(bob.call("game_data", Verb::Get, {{"level", nullptr}}).root().child("level"));

    // Only the named entry goes, and coins must still be readable afterwards.
    ASSERT_EQ(ada.call("game_data", Verb::Delete, {{"level", nullptr}}).code, 200);
    const Reply after = ada.call("game_data", Verb::Get, {{"level", nullptr}, {"coins", nullptr}});
    EXPECT_FALSE(after.root().child("level"));
    EXPECT_EQ(after.text("coins"), "12");
}

TEST(GameData, RefusesReservedAndUnusableNames) {
    TestServer server;
    server.addUser("ada", "pw");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);
    // These two names are refused when they carry a value in a Post, while a Get that merely names
    // index is accepted.
    EXPECT_EQ(ada.call("game_data", Verb::Post, {{"format", "x"}}).code, 400);
    EXPECT_EQ(ada.call("game_data", Verb::Post, {{"index", 1}}).code, 400);
    EXPECT_EQ(ada.call("game_data", Verb::Get, {{"index", nullptr}}).code, 200);  // named without a value
    // Entry names become element names in the reply, and none of these would do: a leading digit,
    // a space, the prefix xml that the XML standard reserves, and a markup character.
    for (const char* name : {"1abc", "has space", "xmlThing", "a<b"})
        EXPECT_EQ(ada.call("game_data", Verb::Post, {{name, "v"}}).code, 400) << name;
    // The names here are fine and the values are not: one is 70000 characters long, the other is
    // an object and not a plain value.
    EXPECT_EQ(ada.call("game_data", Verb::Post, {{"big", std::string(70000, 'x')}}).code, 400);
    EXPECT_EQ(ada.call("game_data", Verb::Post, {{"obj", {{"a", 1}}}}).code, 400);
}

// Follows one survey from delivery to stored answers. Each delivery gets an instance number, and
// the answers are posted against that number, not against the survey's own ID.
TEST(Survey, DeliversTheSurveyAndStoresAnswersWithTheirInstance) {
    TestServer server;
    server.addUser("ada", "pw");
    const auto surveyId = nimbrel::server::addSurvey(server.db(), TestServer::kGameId, kSurvey, "");
    Client ada(server.port(), TestServer::kGameId, server.key());
    ASSERT_EQ(ada.logIn("ada", "pw").code, 200);

    EXPECT_EQ(ada.call("survey", Verb::Get, {{"Tag", "unknown"}}).code, 404);
    const Reply s = ada.call("survey", Verb::Get, {{"Tag", "after-tutorial"}});
    ASSERT_EQ(s.code, 200) << s.body;
    EXPECT_EQ(s.root().child("SurveyID").text().as_llong(), surveyId);
    const long long instance = s.root().child("SurveyInstanceID").text().as_llong();
    EXPECT_GT(instance, 0);
    const auto questions = s.root().child("Questions");
    const auto q1 = questions.first_child();
    EXPECT_STREQ(q1.attribute("ID").as_string(), "q1");
    EXPECT_STREQ(q1.attribute("Type").as_string(), "SingleChoice");
    EXPECT_STREQ(q1.attribute("CanClose").as_string(), "0");
    EXPECT_STREQ(q1.child("Prompt").text().as_string(), "How did you like flying?");
    EXPECT_STREQ(q1.child("Options").last_child().attribute("ID").as_string(), "2");
    // Two siblings after q1 is q3, so this also checks that the questions keep their order.
    const auto q3 = q1.next_sibling().next_sibling();
    EXPECT_STREQ(q3.child("MaxValueText").text().as_string(), "Hard");

    // One answer per question type: an option ID for the single choice, option IDs joined by
    // commas for the multiple choice, and 0 with Skip set to 1 for the slider that was passed
    // over.
    const nlohmann::json answers = {{{"QuestionID", "q1"}, {"Answer", 2}, {"Skip", 0}},
                                    {{"QuestionID", "q2"}, {"Answer", "3,5"}, {"Skip", 0}},
                                    {{"QuestionID", "q3"}, {"Answer", 0}, {"Skip", 1}}};
    ASSERT_EQ(ada.call("survey", Verb::Post, {{"SurveyInstanceID", instance}, {"Answers", answers}}).code,
              200);
    // A question the survey does not have is a bad request, while an unknown instance is not
    // found. Neither may leave rows behind, which the final comparison confirms.
    EXPECT_EQ(ada.call("survey", Verb::Post,
                       {{"SurveyInstanceID", instance},
                        {"Answers", {{{"QuestionID", "q9"}, {"Answer", 1}, {"Skip", 0}}}}})
                  .code,
              400);
    EXPECT_EQ(
        ada.call("survey", Verb::Post, {{"SurveyInstanceID", instance + 100}, {"Answers", answers}}).code,
        404);

    // A resent survey request (the same bytes) gets the same instance, not a new one.
    const std::string data = ada.encryptParams({{"Tag", "after-tutorial"}}, false);
    const Reply once = ada.send("survey", Verb::Get, data, false);
    const Reply twice = ada.send("survey", Verb::Get, data, false);
    // The first request had the same tag but got a different instance, so it is the repeated bytes
    // that give the same number again, not the tag.
    EXPECT_NE(once.text("SurveyInstanceID"), std::to_string(instance));
    EXPECT_EQ(once.text("SurveyInstanceID"), twice.text("SurveyInstanceID"));

    // Ordering by id gives the rows in the order they were inserted. The answer is read as text,
    // since "3,5" is not a number.
    const auto stored = server.db().read([&](nimbrel::server::Connection& c) {
        std::vector<std::string> rows;
        auto& q = c.query("SELECT instance_id, question_id, answer, skip FROM survey_answers ORDER BY id");
        while (q.step())
            rows.push_back(std::to_string(q.integer(0)) + "|" + q.text(1) + "|" + q.text(2) + "|" +
                           std::to_string(q.integer(3)));
        return rows;
    });
    const std::string i = std::to_string(instance);
    // Exactly the three rows of the accepted post, with q3 kept as skipped and not dropped.
    EXPECT_EQ(stored, (std::vector<std::string>{i + "|q1|2|0", i + "|q2|3,5|0", i + "|q3|0|1"}));
}

TEST(Survey, DefinitionsAreCheckedWhenAdded) {
    // In order: no Tag, an empty question list, an unknown type, a slider whose ends are equal, a
    // repeated option ID, a choice with six options, and text that is not XML.
    const char* bad[] = {
        "<Survey><Questions/></Survey>",
        "<Survey Tag='t'><Questions/></Survey>",
        "<Survey Tag='t'><Questions><Question ID='a' "
        "Type='Essay'><Prompt>p</Prompt></Question></Questions></Survey>",
        "<Survey Tag='t'><Questions><Question ID='a' Type='Slider'><Prompt>p</Prompt><MinValue>5</MinValue>"
        "<MaxValue>5</MaxValue></Question></Questions></Survey>",
        "<Survey Tag='t'><Questions><Question ID='a' Type='SingleChoice'><Prompt>p</Prompt><Options>"
        "<Option ID='1'>a</Option><Option ID='1'>b</Option></Options></Question></Questions></Survey>",
        "<Survey Tag='t'><Questions><Question ID='a' Type='SingleChoice'><Prompt>p</Prompt><Options>"
        "<Option ID='1'>a</Option><Option ID='2'>a</Option><Option ID='3'>a</Option><Option ID='4'>a</Option>"
        "<Option ID='5'>a</Option><Option ID='6'>a</Option></Options></Question></Questions></Survey>",
        "not xml",
    };
    for (const char* xml : bad)
        EXPECT_THROW(nimbrel::server::parseSurvey(xml), std::invalid_argument) << xml;
    // The counterpart to the refusals: the survey used above parses with all its questions.
    EXPECT_EQ(nimbrel::server::parseSurvey(kSurvey).questions.size(), 3u);
    // A tag passed as the second argument takes the place of the one in the XML.
    EXPECT_EQ(nimbrel::server::parseSurvey(kSurvey, "other").tag, "other");
}

}  // namespace

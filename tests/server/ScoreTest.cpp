// Best scores per player and tag, and the ranked lists the title and high-score screens read.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestServer.h"

namespace {

using namespace testing_support;

std::vector<std::string> scores(const Reply& r, const char* list, const char* item) {
    std::vector<std::string> out;
    for (const auto& e : r.root().child(list).children(item))
        out.emplace_back(e.child("Score").text().as_string());
    return out;
}

class ScoreList : public ::testing::Test {
  protected:
    void SetUp() override {
        // Players p1..p5 score 50, 40, 30, 20, 10; p0 has no score.
        for (int i = 0; i <= 5; ++i) {
            const std::string name = "p" + std::to_string(i);
            server.addUser(name, "pw");
            players.push_back(std::make_unique<Client>(server.port(), TestServer::kGameId, server.key()));
            ASSERT_EQ(players.back()->logIn(name, "pw").code, 200);
            if (i > 0) {
                ASSERT_EQ(players.back()->call("game_highscore", Verb::Post, {{"Score", 60 - 10 * i}}).code,
                          200);
            }
        }
    }
    Reply list(int player, int limit, int context, const char* tag = nullptr) {
        nlohmann::json params = {{"Limit", limit}, {"ContextLimit", context}};
        if (tag) params["Tag"] = tag;
        return players[static_cast<std::size_t>(player)]->call("game_highscore", Verb::Get, params);
    }

    TestServer server;
    std::vector<std::unique_ptr<Client>> players;
};

TEST_F(ScoreList, RanksAndContextAroundThePlayer) {
    struct Case {
        int player;
        const char* rank;
        std::vector<std::string> context;
    };
    const Case cases[] = {
        {0, "0", {}},                  // no score
        {1, "1", {"50", "40"}},        // first: own score first
        {2, "2", {"50", "40", "30"}},  // own score second
        {3, "3", {"40", "30", "20"}},  // a middle rank
        {5, "5", {"20", "10"}},        // last: nothing below
    };
    for (const auto& c : cases) {
        const Reply r = list(c.player, 0, 1);
        ASSERT_EQ(r.code, 200) << r.body;
        EXPECT_EQ(r.text("Rank"), c.rank) << "player " << c.player;
        EXPECT_EQ(scores(r, "ContextScores", "ContextScore"), c.context) << "player " << c.player;
        EXPECT_TRUE(scores(r, "Highscores", "Highscore").empty());
    }
    EXPECT_EQ(scores(list(3, 0, 2), "ContextScores", "ContextScore"),
              (std::vector<std::string>{"50", "40", "30", "20", "10"}));
}

TEST_F(ScoreList, TopListIsBestFirstAndLimited) {
    EXPECT_EQ(scores(list(4, 7, 1), "Highscores", "Highscore"),
              (std::vector<std::string>{"50", "40", "30", "20", "10"}));
    EXPECT_EQ(scores(list(4, 2, 1), "Highscores", "Highscore"), (std::vector<std::string>{"50", "40"}));
    const Reply r = list(4, 2, 1);
    EXPECT_EQ(r.root().child("Highscores").first_child().child("Rank").text().as_string(), std::string("1"));
}

TEST_F(ScoreList, KeepsOnlyTheBestScorePerPlayerAndTag) {
    auto& p3 = *players[3];
    ASSERT_EQ(p3.call("game_highscore", Verb::Post, {{"Score", 5}}).code, 200);
    EXPECT_EQ(list(3, 0, 0).text("Rank"), "3");
    ASSERT_EQ(p3.call("game_highscore", Verb::Post, {{"Score", 45.5}}).code, 200);
    const Reply better = list(3, 0, 0);
    EXPECT_EQ(better.text("Rank"), "2");
    EXPECT_EQ(scores(better, "ContextScores", "ContextScore"), (std::vector<std::string>{"45.5"}));

    // Another tag is another table.
    ASSERT_EQ(p3.call("game_highscore", Verb::Post, {{"Score", 1}, {"Tag", "hard"}}).code, 200);
    EXPECT_EQ(list(3, 0, 1, "hard").text("Rank"), "1");
    EXPECT_EQ(list(1, 0, 1, "hard").text("Rank"), "0");
}

TEST_F(ScoreList, RefusesBadParameters) {
    auto& p = *players[1];
    const nlohmann::json bad[] = {
        {{"Limit", -1}, {"ContextLimit", 1}},
        {{"Limit", 1000}, {"ContextLimit", 1}},
        {{"Limit", "7"}, {"ContextLimit", 1}},
        {{"ContextLimit", 1}},
        {{"Limit", 1}, {"ContextLimit", 1}, {"Tag", std::string(65, 't')}},
        {{"Limit", 1}, {"ContextLimit", 1}, {"Surprise", 1}},
        {{"Limit", 1}, {"ContextLimit", 1}, {"Platform", 7}},
    };
    for (const auto& params : bad)
        EXPECT_EQ(p.call("game_highscore", Verb::Get, params).code, 400) << params.dump();
    EXPECT_EQ(p.call("game_highscore", Verb::Post, {{"Score", "lots"}}).code, 400);
    EXPECT_EQ(p.call("game_highscore", Verb::Post, nlohmann::json::object()).code, 400);
}

}  // namespace

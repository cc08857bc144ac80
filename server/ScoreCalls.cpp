// "game_highscore": the best score per player and tag, and ranked lists around the player.
//
// Players are ordered by score (higher first), then by who reached it first, then by account, so
// every player has one distinct rank.

#include "server/Handlers.h"
#include "server/Params.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

constexpr std::int64_t kMaxLimit = 100;
constexpr std::int64_t kMaxContext = 50;

struct Entry {
    std::int64_t rank;
    double score;
};

void addEntries(pugi::xml_node list, const char* childName, const std::vector<Entry>& entries) {
    for (const auto& e : entries) {
        auto child = list.append_child(childName);
        child.append_child("Rank").text().set(std::to_string(e.rank).c_str());
        child.append_child("Score").text().set(numberText(e.score).c_str());
    }
}

// Ranks are not stored but follow from the position in the sorted rows: offset 0 numbers the first
// row 1, offset 6 numbers it 7. The ORDER BY must agree with the count in scoreList, or a player's
// own rank would differ from the one in the lists.
std::vector<Entry> ranked(Connection& c, const Call& call, const std::string& tag, std::int64_t offset,
                          std::int64_t limit) {
    std::vector<Entry> out;
    if (limit <= 0) return out;
    auto& q = c.query(
        "SELECT score FROM scores WHERE game_id=? AND tag=? ORDER BY score DESC, achieved_at, account_id "
        "LIMIT ? OFFSET ?");
    q.bind(1, call.game.id).bind(2, tag).bind(3, limit).bind(4, offset);
    std::int64_t rank = offset;
    while (q.step())
        out.push_back({++rank, q.real(0)});
    return out;
}

}  // namespace

Answer submitScore(Services& s, const Call& call) {
    const Params p(call.params, {"Score", "Tag"});
    const double score = *p.number("Score", true);
    const std::string tag = p.text("Tag", 64).value_or("");
    return once(s, call, [&](Connection& c) {
        // The first score for a tag is inserted; a later one replaces the row only when strictly
        // greater. With 50 stored, another 50 changes nothing, so the player keeps the earlier
        // achieved_at and the place it gives among equals, while 60 replaces score, time, session
        // and request hash together.
        c.query(
             "INSERT INTO scores(game_id, account_id, tag, score, achieved_at, session_id, request_hash) "
             "VALUES(?,?,?,?,?,?,?) "
             "ON CONFLICT(game_id, account_id, tag) DO UPDATE SET score=excluded.score, "
             "achieved_at=excluded.achieved_at, session_id=excluded.session_id, "
             "request_hash=excluded.request_hash WHERE excluded.score > scores.score")
            .bind(1, call.game.id)
            .bind(2, call.session->accountId)
            .bind(3, tag)
            .bind(4, score)
            .bind(5, nowMicros())
            .bind(6, call.session->id)
            .bind(7, call.dataHash)
            .run();
        // The answer is the same whether or not the score beat the stored one.
        return Answer::done();
    });
}

Answer scoreList(Services& s, const Call& call) {
    const Params p(call.params, {"Limit", "ContextLimit", "Tag"});
    const auto limit = *p.integer("Limit", 0, kMaxLimit, true);
    const auto context = *p.integer("ContextLimit", 0, kMaxContext, true);
    const std::string tag = p.text("Tag", 64).value_or("");
    return s.db.read([&](Connection& c) {
        // Stays 0 when the player has no score for this tag; real ranks start at 1.
        std::int64_t rank = 0;
        auto& own =
            c.query("SELECT score, achieved_at FROM scores WHERE game_id=? AND account_id=? AND tag=?");
        own.bind(1, call.game.id).bind(2, call.session->accountId).bind(3, tag);
        if (own.step()) {
            const double score = own.real(0);
            const auto at = own.integer(1);
            own.reset();
            // Counts the rows that sort before the player's own. With scores 90, 80 and the
            // player's later 80, one row is higher and one is equal but earlier, so the count is 2
            // and the rank 3.
            auto& before = c.query(
                "SELECT COUNT(*) FROM scores WHERE game_id=? AND tag=? AND (score>? OR (score=? AND "
                "(achieved_at<? OR (achieved_at=? AND account_id<?))))");
            before.bind(1, call.game.id)
                .bind(2, tag)
                .bind(3, score)
                .bind(4, score)
                .bind(5, at)
                .bind(6, at)
                .bind(7, call.session->accountId);
            // COUNT(*) without grouping yields exactly one row, even when nothing matches, so the
            // result of step() is not tested.
            before.step();
            rank = before.integer(0) + 1;
            before.reset();
        } else {
            own.reset();
        }

        ResultXml result;
        result.add("Rank", rank);
        addEntries(result.root().append_child("Highscores"), "Highscore", ranked(c, call, tag, 0, limit));
        auto contextList = result.root().append_child("ContextScores");
        if (rank > 0) {
            // The window reaches context ranks to each side and is cut off at rank 1. Rank 10 with
            // context 3 gives first 7, offset 6 and limit 7, so ranks 7 to 13; rank 2 gives first
            // 1 and limit 5, so ranks 1 to 5. Past the last player the query just returns fewer
            // rows.
            const std::int64_t first = std::max<std::int64_t>(1, rank - context);
            addEntries(contextList, "ContextScore",
                       ranked(c, call, tag, first - 1, rank - first + 1 + context));
        }
        return Answer::ok(result.str());
    });
}

}  // namespace nimbrel::server

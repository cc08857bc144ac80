// The high-score table: the best scores of each game and tag.

#include "server/Text.h"
#include "server/console/ConsoleHandlers.h"
#include "server/console/ConsoleQueries.h"

namespace nimbrel::server {

// Walks the rows once and starts a new table whenever the game or the tag changes. This relies on
// highScores keeping rows of one game and tag together; a pair that came back later would get a
// second table with ranks from 1 again.
ConsoleAnswer scoresPage(ConsoleServices& s, const ConsoleCall& call) {
    PageParts p = partsFor(call, "High scores", Section::Scores);
    const auto rows = highScores(s.db);
    if (rows.empty()) p.body = "<p class=\"hint\">No scores yet.</p>";
    std::size_t i = 0;
    while (i < rows.size()) {
        const auto& first = rows[i];
        p.body += "<section class=\"card\"><h2>Game " + std::to_string(first.gameId) + " \xC2\xB7 " +
                  (first.tag.empty() ? std::string("no tag") : "tag " + escaped(first.tag)) +
                  "</h2><table class=\"scores\"><thead><tr><th class=\"num\">rank</th><th>player</th><th "
                  "class=\"num\">score</th><th>achieved</th></tr></thead><tbody>";
        int rank = 0;
        // Advances the same i as the outer loop. The first row matches itself, so each table takes
        // at least one row and the outer loop ends. Rows of games 1, 1, 2 with equal tags give
        // tables of two rows and one. Rank is the position, so equal scores still get different
        // ranks.
        for (; i < rows.size() && rows[i].gameId == first.gameId && rows[i].tag == first.tag; ++i) {
            const auto& r = rows[i];
            p.body += "<tr><td class=\"num\">" + std::to_string(++rank) +
                      "</td><td><a href=\"/console/player?account=" + std::to_string(r.accountId) + "\">" +
                      escaped(r.player) + "</a></td><td class=\"num\">" + escaped(numberText(r.score)) +
                      "</td><td>" + escaped(whenMicros(r.achievedAt)) + "</td></tr>";
        }
        p.body += "</tbody></table></section>";
    }
    return htmlAnswer(200, pageHtml(p));
}

}  // namespace nimbrel::server

// The replay of one game: its path, height, energy and score drawn from its records, the actors
// the raven met, and an animation with a time slider (drawn by console.js from the records).

#include <nlohmann/json.hpp>

#include "server/console/ConsoleHandlers.h"
#include "server/console/ConsoleQueries.h"

namespace nimbrel::server {
namespace {

// One looked-up game, as both answers below need it. The json is already serialized text and
// startRow is the number the caller gave to pick the game within the account.
struct Named {
    Account account;
    std::int64_t startRow = 0;
    std::string json;
};

// Turns the call's two numbers into a game, or throws invalid_argument; it never returns a
// half-filled result. Both numbers must be present before the database is asked.
Named namedGame(ConsoleServices& s, const ConsoleCall& call) {
    const auto accountId = call.number("account");
    const auto startRow = call.number("game");
    if (!accountId || !startRow) throw std::invalid_argument("Name a game by its account and game numbers.");
    const auto account = accountOf(s.db, *accountId);
    // The replay is only looked up when the account exists. An unknown account and an unknown game
    // both end as an empty json, so the one check below covers both with the same message.
    auto json = account ? replayJson(s.db, *accountId, *startRow) : std::nullopt;
    if (!json) throw std::invalid_argument("That player has no such game.");
    return {*account, *startRow, std::move(*json)};
}

}  // namespace

// Answers with the bare JSON. It goes through the same lookup as the page, so both refuse the same
// calls.
ConsoleAnswer replayData(ConsoleServices& s, const ConsoleCall& call) {
    return jsonAnswer(namedGame(s, call).json);
}

ConsoleAnswer replayPage(ConsoleServices& s, const ConsoleCall& call) {
    const Named g = namedGame(s, call);
    const std::string name = displayName(g.account.name, g.account.anonymousId);
    PageParts p = partsFor(call, "Replay of a game by " + name, Section::Players);
    // The canvases, the facts list and the table body are sent empty, and the slider runs from 0
    // to 0, so it cannot move until a script raises its max. The ids are what a script finds these
    // elements by, so renaming one means changing console.js too. The data sits in a script
    // element, which browsers do not run with this type but still end at the first closing script
    // tag; HTML entities are not decoded there, so it takes scriptSafeJson and not escaped.
    p.body =
        "<p><a href=\"/console/player?account=" + std::to_string(g.account.id) + "\">\xE2\x86\x90 Back to " +
        escaped(name) +
        "</a></p>"
        "<dl class=\"facts\" id=\"replay-facts\"></dl>"
        "<section class=\"card\"><h2>The game as it went</h2>"
        "<canvas id=\"replay-stage\" class=\"stage\" width=\"1024\" height=\"480\" aria-label=\"animated "
        "replay\"></canvas>"
        "<div class=\"controls\"><button type=\"button\" id=\"replay-play\">Play</button>"
        "<span class=\"speeds\" role=\"group\" aria-label=\"speed\">"
        "<button type=\"button\" data-speed=\"1\" class=\"on\">1\xC3\x97</button>"
        "<button type=\"button\" data-speed=\"4\">4\xC3\x97</button>"
        "<button type=\"button\" data-speed=\"16\">16\xC3\x97</button></span>"
        "<input type=\"range\" id=\"replay-time\" min=\"0\" max=\"0\" step=\"0.05\" value=\"0\" "
        "aria-label=\"time\">"
        "<span id=\"replay-clock\" class=\"clock\">0.0 s</span></div></section>"
        "<div class=\"columns\"><section class=\"card wide\"><h2>Path: height over distance</h2>"
        "<canvas id=\"replay-path\" class=\"plot\" width=\"900\" height=\"240\"></canvas></section></div>"
        "<div class=\"columns\"><section class=\"card\"><h2>Height over time</h2>"
        "<canvas id=\"replay-height\" class=\"plot\" width=\"600\" height=\"220\"></canvas></section>"
        "<section class=\"card\"><h2>Energy and score over time</h2>"
        "<canvas id=\"replay-curves\" class=\"plot\" width=\"600\" height=\"220\"></canvas></section></div>"
        "<section class=\"card\"><h2>Actors the raven met</h2><table "
        "id=\"replay-actors\"><thead><tr><th>actor</th>"
        "<th>what happened</th><th class=\"num\">times</th><th class=\"num\">first at (s)</th></tr></thead>"
        "<tbody></tbody></table></section>"
        "<script type=\"application/json\" id=\"replay-data\">" +
        scriptSafeJson(g.json) + "</script>";
    return htmlAnswer(200, pageHtml(p));
}

}  // namespace nimbrel::server

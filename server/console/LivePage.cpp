// The live view: players online, records per minute, the latest records and refusals by cause.
// The page polls live.json every second and redraws itself from it.

#include <nlohmann/json.hpp>

#include "server/Codebook.h"
#include "server/Text.h"
#include "server/console/ConsoleHandlers.h"
#include "server/console/ConsoleQueries.h"

namespace nimbrel::server {
namespace {

using json = nlohmann::json;

// Builds the one object that both the page and its polling use, so the two cannot differ in shape.
// Player names go in without HTML escaping; code that shows them must insert them as text.
json liveJson(ConsoleServices& s) {
    const Codebook& book = builtInCodebook();
    const LiveView v = liveView(s.db, nowMicros());
    json latest = json::array();
    for (const auto& r : v.latest) {
        // An event id that the codebook lacks gives a null pointer; the record is still listed,
        // with its number and the name "unknown".
        const CodebookEvent* e = book.event(static_cast<int>(r.eventId));
        // The time is cut by position out of the full text: 8 characters from offset 11 of
        // "2026-12-26 05:50:12 UTC" are "05:50:12", so this depends on the layout whenSeconds()
        // writes. An absent score or energy becomes JSON null, which keeps it distinct from a real
        // 0.
        latest.push_back({{"row", r.row},
                          {"at", whenMicros(r.receivedAt).substr(11, 8)},
                          {"game", r.gameId},
                          {"account", r.accountId},
                          {"player", r.player},
                          {"event", r.eventId},
                          {"name", e ? e->name : std::string("unknown")},
                          {"level_time", r.levelTime},
                          {"score", r.score ? json(*r.score) : json()},
                          {"energy", r.energy ? json(*r.energy) : json()}});
    }
    json errors = json::array();
    for (const auto& [cause, count] : s.refusals.snapshot())
        errors.push_back({{"cause", cause}, {"count", count}});
    return {{"online", v.online},        {"records_last_minute", v.recordsLastMinute},
            {"per_minute", v.perMinute}, {"minute_now", v.minuteNow},
            {"latest", latest},          {"errors", errors}};
}

}  // namespace

ConsoleAnswer liveData(ConsoleServices& s, const ConsoleCall&) {
    // The replace handler puts U+FFFD in place of invalid UTF-8. With the default handler one
    // badly encoded player name would make dump() throw and the whole answer fail.
    return jsonAnswer(liveJson(s).dump(-1, ' ', false, json::error_handler_t::replace));
}

ConsoleAnswer livePage(ConsoleServices& s, const ConsoleCall& call) {
    PageParts p = partsFor(call, "Live", Section::Live);
    // The first set of data travels inside the page, in the same form that liveData() returns.
    const std::string first = liveJson(s).dump(-1, ' ', false, json::error_handler_t::replace);
    // The tiles start as dashes and the table bodies empty, because the server writes values only
    // into the JSON at the end. The ids tie this markup to the script, so rename them in both
    // places. The JSON passes through scriptSafeJson() so that a name containing "</script" cannot
    // close the element early.
    p.body =
        "<div class=\"tiles\">"
        "<div class=\"tile\"><span class=\"figure\" id=\"online\">\xE2\x80\x93</span><span>players "
        "online</span></div>"
        "<div class=\"tile\"><span class=\"figure\" id=\"last-minute\">\xE2\x80\x93</span>"
        "<span>records in the last minute</span></div>"
        "<div class=\"tile\"><span class=\"figure\" id=\"refused\">\xE2\x80\x93</span><span>calls refused "
        "since the "
        "server started</span></div></div>"
        "<section class=\"card\"><h2>Records per minute, last 30 minutes</h2>"
        "<canvas id=\"per-minute\" class=\"plot\" width=\"900\" height=\"220\" aria-label=\"records per "
        "minute\"></canvas>"
        "</section>"
        "<div class=\"columns\"><section class=\"card wide\"><h2>Latest records</h2>"
        "<table id=\"latest\"><thead><tr><th>received (UTC)</th><th>player</th><th>event</th><th "
        "class=\"num\">time in "
        "game (s)</th><th class=\"num\">score</th><th "
        "class=\"num\">energy</th></tr></thead><tbody></tbody></table>"
        "</section><section class=\"card\"><h2>Refused calls by cause</h2>"
        "<table id=\"errors\"><thead><tr><th>cause</th><th "
        "class=\"num\">count</th></tr></thead><tbody></tbody>"
        "</table><p class=\"hint\">The server's log says more: which client, and when.</p></section></div>"
        "<p class=\"hint\" id=\"updated\">Updated every second.</p>"
        "<script type=\"application/json\" id=\"live-data\">" +
        scriptSafeJson(first) + "</script>";
    return htmlAnswer(200, pageHtml(p));
}

}  // namespace nimbrel::server

// The players of each game, one player's page (games, scores, survey answers) and the
// participant commands as forms.

#include "server/Participants.h"
#include "server/Text.h"
#include "server/console/ConsoleHandlers.h"
#include "server/console/ConsoleQueries.h"

namespace nimbrel::server {
namespace {

// Escapes its text, so it suits plain values only; cells that hold a link are put together by
// hand.
std::string cell(const std::string& text, bool number = false) {
    return std::string(number ? "<td class=\"num\">" : "<td>") + escaped(text) + "</td>";
}

std::string playerLink(std::int64_t accountId, const std::string& name) {
    return "<a href=\"/console/player?account=" + std::to_string(accountId) + "\">" + escaped(name) + "</a>";
}

// One decimal is kept, so 12.34 gives "12.3".
std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", s);
    return text;
}

// Expects the players of a single game, since the table has no game column; playersPage() calls it
// once for each game.
std::string playersTable(const std::vector<PlayerRow>& players) {
    if (players.empty()) return "<p class=\"hint\">No players yet.</p>";
    std::string html =
        "<table><thead><tr><th "
        "class=\"num\">account</th><th>player</th><th>kind</th><th>enrolled</th><th>status</th>"
        "<th class=\"num\">sessions</th><th class=\"num\">records</th><th>last seen</th></tr></thead><tbody>";
    for (const auto& p : players) {
        // The player's cell is written out because cell() would escape the link's own tags.
        // playerLink() already escapes the name.
        html += "<tr>" + cell(std::to_string(p.accountId), true) + "<td>" +
                playerLink(p.accountId, displayName(p.name, p.anonymousId)) + "</td>" + cell(p.kind) +
                cell(whenSeconds(p.enrolledAt)) + cell(p.disabled ? "disabled" : "active") +
                cell(std::to_string(p.sessions), true) + cell(std::to_string(p.records), true) +
                cell(whenSeconds(p.lastSeenAt)) + "</tr>";
    }
    return html + "</tbody></table>";
}

// The account a form or link names; throws std::invalid_argument for none.
Account namedAccount(ConsoleServices& s, const ConsoleCall& call) {
    // The account comes from the request, so both a missing number and an unknown account are
    // refused here, before a caller reads or changes anything. Callers can therefore use the
    // returned account without a check of their own.
    const auto id = call.number("account");
    if (!id) throw std::invalid_argument("Name a player by its account number.");
    auto account = accountOf(s.db, *id);
    if (!account) throw std::invalid_argument("There is no account " + std::to_string(*id) + ".");
    return *account;
}

// Names the account by game and id together and leaves the other fields of the reference at their
// defaults.
PlayerRef refOf(const Account& a) {
    PlayerRef ref;
    ref.gameId = a.gameId;
    ref.accountId = a.id;
    return ref;
}

// Answering a form with a redirect means that reloading the resulting page does not send the
// command again. The message travels in the query and must be URL-encoded; the "&" stays bare
// because this is a header value, not HTML.
ConsoleAnswer backToPlayer(const Account& a, const std::string& done) {
    return redirectTo("/console/player?account=" + std::to_string(a.id) + "&done=" + urlEncoded(done));
}

// Builds the forms whose handlers stand at the end of this file. Each form carries the same two
// hidden fields: the session's CSRF token and the account number that namedAccount() reads back.
std::string commandForms(const ConsoleCall& call, const Account& a) {
    const std::string id = std::to_string(a.id);
    const std::string hidden =
        csrfField(call.session->csrf) + "<input type=\"hidden\" name=\"account\" value=\"" + id + "\">";
    std::string html = "<section class=\"card\"><h2>Manage this participant</h2><div class=\"forms\">";
    // The password form is offered only for accounts of kind "registered".
    if (a.kind == "registered")
        html +=
            "<form method=\"post\" action=\"/console/reset-password\">" + hidden +
            "<label>New password <input type=\"password\" name=\"password\" autocomplete=\"new-password\" "
            "required minlength=\"1\"></label><button type=\"submit\">Reset password</button>"
            "<p class=\"hint\">Ends the player's sessions.</p></form>";
    // Only the command that would change the present state is shown, so an active player gets
    // Disable and a disabled one gets Enable.
    html += a.disabled
                ? "<form method=\"post\" action=\"/console/enable\">" + hidden +
                      "<button type=\"submit\">Enable the player</button><p class=\"hint\">Lets the player "
                      "log in again.</p></form>"
                : "<form method=\"post\" action=\"/console/disable\">" + hidden +
                      "<button type=\"submit\">Disable the player</button><p class=\"hint\">Stops the player "
                      "logging in and ends its sessions; keeps its data.</p></form>";
    // Withdrawal has two hurdles in the page, the confirmation text in data-confirm and the
    // required checkbox; withdrawForm() checks the checkbox's value again.
    html +=
        "<form method=\"post\" action=\"/console/withdraw\" class=\"danger\" data-confirm=\"Delete "
        "everything of "
        "account " +
        id + "? This cannot be undone.\">" + hidden +
        "<label><input type=\"checkbox\" name=\"confirm\" value=\"yes\" required> The participant withdrew "
        "consent: delete all of their records, scores, answers and sessions, and the account. This cannot be "
        "undone.</label><button type=\"submit\" class=\"danger\">Withdraw the participant</button></form>";
    return html + "</div></section>";
}

}  // namespace

ConsoleAnswer playersPage(ConsoleServices& s, const ConsoleCall& call) {
    PageParts p = partsFor(call, "Players", Section::Players);
    const auto games = consoleGames(s.db);
    // With no games the loop below adds nothing, so this hint is then the whole body.
    if (games.empty())
        p.body = "<p class=\"hint\">No games yet: add one with <code>nimbrel-server add-game</code>.</p>";
    for (const auto& g : games) {
        p.body += "<section class=\"card\"><h2>Game " + std::to_string(g.id) +
                  (g.name.empty() ? std::string() : " \xC2\xB7 " + escaped(g.name)) + "</h2>" +
                  playersTable(listPlayers(s.db, g.id)) + "</section>";
    }
    return htmlAnswer(200, pageHtml(p));
}

ConsoleAnswer playerPage(ConsoleServices& s, const ConsoleCall& call) {
    const Account a = namedAccount(s, call);
    const std::string name = displayName(a.name, a.anonymousId);
    // The name goes in unescaped here because pageHtml() escapes the title; escaping it twice
    // would show entities to the reader.
    PageParts p = partsFor(call, "Player " + name, Section::Players);
    std::string& html = p.body;
    // Only the value is escaped, so the label must be a constant, as in the calls below.
    const auto fact = [](const std::string& name, const std::string& value) {
        return "<div><dt>" + name + "</dt><dd>" + escaped(value) + "</dd></div>";
    };
    html += "<dl class=\"facts\">" + fact("account", std::to_string(a.id)) +
            fact("game", std::to_string(a.gameId)) + fact("kind", a.kind) +
            fact("enrolled", whenSeconds(a.enrolledAt)) + fact("status", a.disabled ? "disabled" : "active") +
            "</dl>";

    const auto games = gamesOf(s.db, a.id);
    html += "<section class=\"card\"><h2>Games</h2>";
    if (games.empty()) {
        html += "<p class=\"hint\">No games recorded.</p>";
    } else {
        html +=
            "<table id=\"games\"><thead><tr><th class=\"num\">#</th><th>started</th><th class=\"num\">length "
            "(s)</th>"
            "<th class=\"num\">score</th><th class=\"num\">multiplier</th><th>outcome</th><th class=\"num\">"
            "records</th><th></th></tr></thead><tbody>";
        int n = 0;
        // The number shown is just the position in this list, counted from 1. The replay link
        // identifies the game by startRow instead, so a changed order or a new game does not make
        // an old link point elsewhere.
        for (const auto& g : games) {
            html += "<tr>" + cell(std::to_string(++n), true) +
                    cell(whenSeconds(static_cast<std::int64_t>(g.startedAt))) +
                    cell(seconds(g.length), true) +
                    cell(g.score ? std::to_string(*g.score) : "\xE2\x80\x93", true) +
                    cell("\xC3\x97" + std::to_string(g.multiplier), true) + cell(g.outcome) +
                    cell(std::to_string(g.records), true) +
                    "<td><a class=\"replay\" href=\"/console/replay?account=" + std::to_string(a.id) +
                    "&amp;game=" + std::to_string(g.startRow) + "\">Replay</a></td></tr>";
        }
        html += "</tbody></table>";
    }
    html += "</section>";

    html += "<div class=\"columns\"><section class=\"card\"><h2>Best scores</h2>";
    const auto scores = scoresOf(s.db, a.id);
    if (scores.empty()) {
        html += "<p class=\"hint\">No scores submitted.</p>";
    } else {
        html +=
            "<table><thead><tr><th>tag</th><th class=\"num\">score</th><th>achieved</th></tr></thead><tbody>";
        // Achievement and answer times are in microseconds, while enrolment and game starts are in
        // seconds, hence the two time helpers on this page; mixing them up would shift a date by a
        // factor of a million. An empty tag is shown as "(none)" so that the cell is not blank.
        for (const auto& r : scores)
            html += "<tr>" + cell(r.tag.empty() ? "(none)" : r.tag) + cell(numberText(r.score), true) +
                    cell(whenMicros(r.achievedAt)) + "</tr>";
        html += "</tbody></table>";
    }
    html += "</section><section class=\"card wide\"><h2>Survey answers</h2>";
    const auto answers = answersOf(s.db, a.id);
    if (answers.empty()) {
        html += "<p class=\"hint\">No survey answers.</p>";
    } else {
        html +=
            "<table><thead><tr><th>survey</th><th>question</th><th>type</th><th>answer</th><th>answered</th>"
            "</tr></thead><tbody>";
        // A skipped question gets its own marked cell, so it cannot be mistaken for an answer that
        // is an empty text.
        for (const auto& r : answers)
            html += "<tr>" + cell(r.survey) + cell(r.question) + cell(r.type) +
                    (r.skipped ? std::string("<td class=\"missing\">skipped</td>") : cell(r.answer)) +
                    cell(whenMicros(r.answeredAt)) + "</tr>";
        html += "</tbody></table>";
    }
    // The command forms come last and use the account as it was loaded at the top of this
    // function.
    html += "</section></div>" + commandForms(call, a);
    return htmlAnswer(200, pageHtml(p));
}

namespace {

// What an administrator did, in the server's log: by whom, to which account.
void logAction(ConsoleServices& s, const ConsoleCall& call, const std::string& done, std::int64_t account) {
    // The handlers call this after their command has returned, so one that throws leaves no such
    // line in the log.
    s.settings.log("console: " + logSafe(call.session->adminName, 64) + " " + done + " " +
                   std::to_string(account));
}

// Serves both directions, so the log line and the message always follow the same flag as the
// change itself.
ConsoleAnswer setDisabled(ConsoleServices& s, const ConsoleCall& call, bool disabled) {
    const Account a = namedAccount(s, call);
    setPlayerDisabled(s.db, refOf(a), disabled);
    logAction(s, call, disabled ? "disabled account" : "enabled account", a.id);
    return backToPlayer(
        a, disabled ? "The player is disabled; its sessions have ended." : "The player can log in again.");
}

}  // namespace

ConsoleAnswer resetPasswordForm(ConsoleServices& s, const ConsoleCall& call) {
    const Account a = namedAccount(s, call);
    // A missing password field reaches resetPassword() as an empty string, not as an error raised
    // here.
    resetPassword(s.db, s.settings, refOf(a), call.field("password").value_or(""));
    logAction(s, call, "reset the password of account", a.id);
    return backToPlayer(a, "The password was reset; the player's sessions have ended.");
}

ConsoleAnswer disableForm(ConsoleServices& s, const ConsoleCall& call) {
    return setDisabled(s, call, true);
}

ConsoleAnswer enableForm(ConsoleServices& s, const ConsoleCall& call) {
    return setDisabled(s, call, false);
}

ConsoleAnswer withdrawForm(ConsoleServices& s, const ConsoleCall& call) {
    // The account is loaded into a local copy before the deletion, so its id is still at hand for
    // the log line afterwards.
    const Account a = namedAccount(s, call);
    // The checkbox's required attribute binds only the browser, so the value is tested here before
    // anything is deleted. A missing field is an empty optional, which also differs from "yes" and
    // is refused.
    if (call.field("confirm") != "yes")
        throw std::invalid_argument("Nothing was deleted: tick the box to confirm the withdrawal.");
    const Withdrawal w = withdrawPlayer(s.db, refOf(a));
    logAction(s, call, "withdrew account", a.id);
    // This goes to the list of players and not through backToPlayer(), because the account's own
    // page would now fail in namedAccount(). The counts come from what withdrawPlayer() returned,
    // for example "Withdrew account 7: deleted 120 records, 3 scores, 10 survey answers and 2
    // sessions."
    return redirectTo("/console/players?done=" +
                      urlEncoded("Withdrew account " + std::to_string(w.accountId) + ": deleted " +
                                 std::to_string(w.records) + " records, " + std::to_string(w.scores) +
                                 " scores, " + std::to_string(w.answers) + " survey answers and " +
                                 std::to_string(w.sessions) + " sessions."));
}

}  // namespace nimbrel::server

// The study console over real HTTP: who may see it (administrators with a session cookie only),
// forms that need their session's CSRF token, budgeted logins, escaped pages, downloads made by
// the export code, and a game's replay data.

#include <gtest/gtest.h>

#include "TestServer.h"
#include "server/Text.h"
#include "server/console/AdminAccounts.h"
#include "server/console/ConsoleSessions.h"
#include "server/console/Html.h"

namespace {

using namespace testing_support;
using nimbrel::server::Connection;

// logIn puts name and password into the form body without encoding them, so both must consist of
// characters that need no escaping there.
constexpr const char* kAdmin = "ada";
constexpr const char* kAdminPassword = "console-password-1";

// The value of cookie `name` among an answer's Set-Cookie headers; nullopt when it sets none.
std::optional<std::string> setCookie(const httplib::Result& r, const std::string& name,
                                     std::string* attributes = nullptr) {
    // An answer can carry several Set-Cookie headers, so each is looked at by its index. The
    // request must have been answered: `r` is dereferenced without a check.
    for (std::size_t i = 0; i < r->get_header_value_count("Set-Cookie"); ++i) {
        const std::string line = r->get_header_value("Set-Cookie", i);
        // The '=' is part of the comparison because one cookie name is the start of another:
        // without it "nimbrel_console" would also match "nimbrel_console_login".
        if (!line.starts_with(name + "=")) continue;
        if (attributes) *attributes = line;
        // For "ab=xyz; Path=/" and the name "ab", the ';' is at 6, so 6 - 2 - 1 = 3 characters are
        // taken from position 3. With no ';' the count becomes huge and substr stops at the end of
        // the line.
        return line.substr(name.size() + 1, line.find(';') - name.size() - 1);
    }
    return std::nullopt;
}

// The value of a hidden field `name` in a page.
std::string hiddenField(const std::string& html, const std::string& name) {
    // Works only while the page writes the value attribute directly after the name. A page laid
    // out otherwise gives an empty string, which shows up later as a refused token.
    const std::string start = "name=\"" + name + "\" value=\"";
    const auto at = html.find(start);
    if (at == std::string::npos) return {};
    const auto from = at + start.size();
    return html.substr(from, html.find('"', from) - from);
}

// The digits that follow `prefix` in a page; empty when it is not there.
std::string numberAfter(const std::string& html, const std::string& prefix) {
    const auto at = html.find(prefix);
    if (at == std::string::npos) return {};
    const auto from = at + prefix.size();
    // If the digits run to the end of the page, nothing is found and substr takes the rest.
    return html.substr(from, html.find_first_not_of("0123456789", from) - from);
}

// Gives each test a server with the console on, one administrator and a plain HTTP client. The
// client keeps no cookies, so the helpers send them by hand; this lets a test act for several
// sessions at once or leave a cookie out.
class ConsoleTest : public ::testing::Test {
  protected:
    // The last argument is true here and the console answers, while the server that ConsoleOff
    // builds without arguments gives 404 on the same paths.
    ConsoleTest() : server(testSettings(), {}, std::nullopt, true), http("127.0.0.1", server.port()) {
        nimbrel::server::addAdmin(server.db(), server.settings(), kAdmin, kAdminPassword);
        nimbrel::server::GameFlags flags;
        flags.loggingEnabled = true;
        server.setFlags(flags);
    }

    // Logs in through the login form as a browser would; returns the session cookie's value.
    std::string logIn(const std::string& name = kAdmin, const std::string& password = kAdminPassword,
                      int* status = nullptr) {
        // The login page has to be fetched first: it sets a cookie and carries a hidden token, and
        // the login is accepted only when both come back.
        const auto page = http.Get("/console/login");
        EXPECT_EQ(page->status, 200);
        const auto loginToken = setCookie(page, "nimbrel_console_login").value_or("");
        const std::string form = "login_token=" + hiddenField(page->body, "login_token") + "&name=" + name +
                                 "&password=" + password;
        const auto r = http.Post("/console/login", {{"Cookie", "nimbrel_console_login=" + loginToken}}, form,
                                 "application/x-www-form-urlencoded");
        if (status) *status = r->status;
        // An empty string means that no session was opened, which is how the tests recognise a
        // refused login.
        return setCookie(r, "nimbrel_console").value_or("");
    }

    // The client does not follow redirects, so a test sees the 303 itself and not the page it
    // leads to.
    httplib::Result get(const std::string& path, const std::string& session) {
        return http.Get(path, {{"Cookie", "nimbrel_console=" + session}});
    }
    // Sends the session cookie only. The CSRF token belongs in `form`, and adding it is left to
    // the caller so that tests can send a wrong one.
    httplib::Result post(const std::string& path, const std::string& session, const std::string& form) {
        return http.Post(path, {{"Cookie", "nimbrel_console=" + session}}, form,
                         "application/x-www-form-urlencoded");
    }
    // The CSRF token the console's pages carry for this session.
    std::string csrfOf(const std::string& session) {
        // Read from a page fetched as this very session, because the token differs from one
        // session to the next.
        return hiddenField(get("/console/live", session)->body, "csrf");
    }

    std::int64_t accountOf(const std::string& name) {
        return server.db().read([&](Connection& c) {
            auto& q = c.query("SELECT id FROM accounts WHERE user_name=?");
            q.bind(1, name);
            // -1 stands for no such account, which the withdrawal test relies on.
            const auto id = q.step() ? q.integer(0) : -1;
            // query returns a reference to a statement that outlives this function, so it is reset
            // once the value has been taken out, ready for its next use.
            q.reset();
            return id;
        });
    }
    bool disabled(std::int64_t account) {
        return server.db().read([&](Connection& c) {
            // A count always gives one row, so an account that does not exist reads as not
            // disabled, the same as an enabled one.
            auto& q = c.query("SELECT COUNT(*) FROM accounts WHERE id=? AND disabled_at IS NOT NULL");
            q.bind(1, account);
            const bool d = q.step() && q.integer(0) != 0;
            q.reset();
            return d;
        });
    }

    // A player who logged in and played one game of three records.
    Client playOneGame(const std::string& name) {
        server.addUser(name, "pw");
        Client player(server.port(), TestServer::kGameId, server.key());
        // EXPECT and not ASSERT: the fatal form needs a function that returns void, and this one
        // returns the client.
        EXPECT_EQ(player.logIn(name, "pw").code, 200);
        // Derives the fields a test does not care about from the time. For t = 1.5 the energy is
        // 88.5, the distance 150 and the contact "Mouse"; at t = 0 the contact is "Ground".
        const auto record = [](int event, double t, double y, int score, const std::string& data) {
            return nlohmann::json{
                {"Timestamp", 1767000000 + t},
                {"LevelTime", t},
                {"Level", 1},
                {"EventID", event},
                {"PositionX", 300},
                {"PositionY", y},
                {"Data",
                 {{"Energy", 90 - t},
                  {"Score", score},
                  {"Distance", t * 100},
                  {"ContactActorID", t > 1 ? "Mouse" : "Ground"},
                  {"Data", data},
                  {"ActorPositions",
                   nlohmann::json::array(
                       {{{"ActorID", "Mouse"}, {"InstanceID", 3}, {"X", 500}, {"Y", 600}}})}}}};
        };
        // A start, a flap and a level end, in that order. The end record's Data text holds the
        // outcome that the player page and the replay show.
        for (const auto& r : {record(1, 0, 700, 0, "Version=1"), record(13, 1.5, 400, 10, "Type=Ascent"),
                              record(2, 9.25, 650, 120, "Outcome=Death|Highscore=1")})
            EXPECT_EQ(player.call("game_log", Verb::Post, r).code, 200);
        // The client is still logged in, so a caller can use its API key, and the player counts as
        // online.
        return player;
    }

    // Members are built in the order they are declared, and `http` needs the port of a running
    // server, so `server` has to come first.
    TestServer server;
    httplib::Client http;
};

TEST(ConsoleOff, ConsolePathsAreNotFoundAndTheGameIsUnaffected) {
    TestServer server;
    httplib::Client http("127.0.0.1", server.port());
    // The page, the login and the JSON data are each tried, since switching the console off must
    // cover all of them and not only the front page.
    for (const char* path : {"/console", "/console/", "/console/login", "/console/live.json"})
        EXPECT_EQ(http.Get(path)->status, 404) << path;
    Client player(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(player.call("game_status", Verb::Get).code, 200);
}

TEST_F(ConsoleTest, TheGameApiIsUnaffectedByTheConsole) {
    Client player(server.port(), TestServer::kGameId, server.key());
    EXPECT_EQ(player.call("game_status", Verb::Get).code, 200);
}

TEST_F(ConsoleTest, LoginSetsAStrictHttpOnlyCookieAndLogoutEndsTheSession) {
    const auto page = http.Get("/console/login");
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    const auto loginToken = setCookie(page, "nimbrel_console_login");
    ASSERT_TRUE(loginToken);
    // Done by hand instead of with logIn, because the headers of both answers and the cookie's
    // attributes are checked along the way.
    const std::string form =
        "login_token=" + hiddenField(page->body, "login_token") + "&name=ada&password=" + kAdminPassword;
    const auto r = http.Post("/console/login", {{"Cookie", "nimbrel_console_login=" + *loginToken}}, form,
                             "application/x-www-form-urlencoded");
    ASSERT_EQ(r->status, 303);
    EXPECT_EQ(r->get_header_value("Location"), "/console/live");
    std::string attributes;
    const auto session = setCookie(r, "nimbrel_console", &attributes);
    ASSERT_TRUE(session);
    EXPECT_TRUE(nimbrel::server::isSessionToken(*session)) << *session;
    for (const char* a : {"HttpOnly", "SameSite=Strict", "Path=/console", "Max-Age="})
        EXPECT_NE(attributes.find(a), std::string::npos) << attributes;
    // The test server speaks plain HTTP, and a browser would not send a Secure cookie back over
    // it.
    EXPECT_EQ(attributes.find("Secure"), std::string::npos) << "no TLS here";
    // Only the token's hash is stored.
    const auto stored = server.db().read([](Connection& c) {
        // This test has logged in once, so the table's only row belongs to this session and the
        // query needs no condition.
        auto& q = c.query("SELECT token_hash FROM console_sessions");
        const std::string h = q.step() ? q.text(0) : "";
        q.reset();
        return h;
    });
    EXPECT_EQ(stored, nimbrel::server::sha256Hex(*session));

    const auto live = get("/console/live", *session);
    ASSERT_EQ(live->status, 200);
    EXPECT_NE(live->body.find("players online"), std::string::npos);
    const std::string csrf = hiddenField(live->body, "csrf");
    EXPECT_EQ(post("/console/logout", *session, "csrf=" + csrf)->status, 303);
    // The old cookie is sent again on purpose. Deleting it in the browser alone would leave it
    // working here.
    EXPECT_EQ(get("/console/live.json", *session)->status, 401) << "the session ended on the server";
}

TEST_F(ConsoleTest, RefusesRequestsWithoutAValidSession) {
    Client player = playOneGame("rook");
    // The key is used as a cookie value below, so the test stops here if the login gave none.
    ASSERT_TRUE(player.apiKey);
    const std::string forgedToken(64, 'a');
    struct Case {
        const char* what;
        std::string cookie;
    };
    const Case cases[] = {
        {"no cookie", ""},
        {"a player's game API key", "nimbrel_console=" + *player.apiKey},
        {"a token never issued", "nimbrel_console=" + forgedToken},
        {"not a token", "nimbrel_console=<script>"},
    };
    for (const auto& c : cases) {
        // The first case sends no Cookie header at all, which is not the same as an empty one.
        const httplib::Headers headers =
            c.cookie.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", c.cookie}};
        const auto page = http.Get("/console/players", headers);
        // Without a session a page redirects to the login, while the data, the download and the
        // form below answer 401.
        EXPECT_EQ(page->status, 303) << c.what;
        EXPECT_EQ(page->get_header_value("Location"), "/console/login") << c.what;
        EXPECT_EQ(http.Get("/console/live.json", headers)->status, 401) << c.what;
        EXPECT_EQ(http.Get("/console/download?table=events&format=csv", headers)->status, 401) << c.what;
        // The account is real and the confirmation is given. The form has no CSRF token either, so
        // 401 instead of 403 shows that the session is checked first.
        EXPECT_EQ(http.Post("/console/withdraw", headers,
                            "account=" + std::to_string(accountOf("rook")) + "&confirm=yes",
                            "application/x-www-form-urlencoded")
                      ->status,
                  401)
            << c.what;
    }
    EXPECT_GE(accountOf("rook"), 0) << "nothing was withdrawn";
}

TEST_F(ConsoleTest, FormsNeedTheirSessionsCsrfToken) {
    server.addUser("rook", "pw");
    const auto account = std::to_string(accountOf("rook"));
    const std::string mine = logIn();
    // Both sessions belong to the same administrator, so a token from the other one is refused
    // because of the session and not because of the person.
    const std::string other = logIn();
    ASSERT_FALSE(mine.empty());
    ASSERT_NE(mine, other);
    const std::string otherCsrf = csrfOf(other);
    struct Case {
        const char* what;
        std::string form;
    };
    const Case forged[] = {
        {"no token", "account=" + account},
        {"an empty token", "csrf=&account=" + account},
        {"a made-up token", "csrf=" + std::string(64, '0') + "&account=" + account},
        {"another session's token", "csrf=" + otherCsrf + "&account=" + account},
        {"the session token itself", "csrf=" + mine + "&account=" + account},
    };
    for (const auto& c : forged) {
        // The session itself is valid in each case, hence 403 and not 401. The account is looked
        // up as well, since a refusal sent after the change was made would be no help.
        EXPECT_EQ(post("/console/disable", mine, c.form)->status, 403) << c.what;
        EXPECT_FALSE(disabled(std::stoll(account))) << c.what;
    }
    // The same request with the right token goes through, so the token was all that the refused
    // ones lacked.
    const auto ok = post("/console/disable", mine, "csrf=" + csrfOf(mine) + "&account=" + account);
    EXPECT_EQ(ok->status, 303);
    EXPECT_TRUE(disabled(std::stoll(account)));
    EXPECT_EQ(post("/console/enable", mine, "csrf=" + csrfOf(mine) + "&account=" + account)->status, 303);
    EXPECT_FALSE(disabled(std::stoll(account)));
}

TEST_F(ConsoleTest, ALoginNeedsItsFormsTokenAndFailuresAreBudgeted) {
    // A login posted without the login form's cookie (from another site's page, say) is refused.
    const auto page = http.Get("/console/login");
    // The token in the form is the right one; only the cookie that belongs to it is left out.
    const auto bare = http.Post(
        "/console/login",
        "login_token=" + hiddenField(page->body, "login_token") + "&name=ada&password=" + kAdminPassword,
        "application/x-www-form-urlencoded");
    EXPECT_EQ(bare->status, 403);
    EXPECT_FALSE(setCookie(bare, "nimbrel_console").value_or("").size() == 64);

    int status = 0;
    EXPECT_TRUE(logIn("ada", "wrong-password", &status).empty());
    EXPECT_EQ(status, 401);
    // An unknown name gets the same answer as a wrong password, so the status does not tell which
    // names exist.
    EXPECT_TRUE(logIn("nobody", "wrong-password", &status).empty());
    EXPECT_EQ(status, 401);
    // Together with the two failures above this makes ten. The test does not look at the statuses
    // in between, so it does not pin down at which attempt the refusals begin.
    for (int i = 2; i < 10; ++i)
        logIn("ada", "wrong-password-" + std::to_string(i));
    // The address has spent its budget: even the right password waits now.
    EXPECT_TRUE(logIn("ada", kAdminPassword, &status).empty());
    EXPECT_EQ(status, 429);
}

TEST_F(ConsoleTest, PagesEscapeWhatPlayersSent) {
    const std::string name = "<img src=x onerror=alert(1)>";
    server.addUser(name, "pw");
    const std::string session = logIn();
    const auto players = get("/console/players", session);
    ASSERT_EQ(players->status, 200);
    // Checked in pairs: the raw name must be absent and the escaped one present, as a page that
    // left the name out would pass the first check alone.
    EXPECT_EQ(players->body.find(name), std::string::npos);
    EXPECT_NE(players->body.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    // accountOf finds the account by the raw name, so names are stored as sent and escaped when a
    // page is written.
    const auto player = get("/console/player?account=" + std::to_string(accountOf(name)), session);
    EXPECT_EQ(player->body.find(name), std::string::npos);
    EXPECT_NE(player->body.find("&lt;img"), std::string::npos);
}

TEST(ConsoleHtml, EscapesMarkupAndKeepsJsonInsideItsScriptElement) {
    using nimbrel::server::escaped;
    // The '&' of the new entities must not be escaped again: '<' gives "&lt;", never "&amp;lt;".
    EXPECT_EQ(escaped("a<b>&\"'c"), "a&lt;b&gt;&amp;&quot;&#39;c");
    EXPECT_EQ(escaped("plain ünïcode"), "plain ünïcode");
    const std::string json = nimbrel::server::scriptSafeJson(R"({"name":"</script><script>x()</script>"})");
    EXPECT_EQ(json.find('<'), std::string::npos) << json;
    EXPECT_NE(json.find("\\u003c/script"), std::string::npos) << json;
}

TEST_F(ConsoleTest, ThePlayersPageListsGamesAndTheReplayHasTheirRecords) {
    playOneGame("rook");
    const std::string session = logIn();
    const auto account = std::to_string(accountOf("rook"));
    const auto page = get("/console/player?account=" + account, session);
    ASSERT_EQ(page->status, 200);
    // In the page's HTML the '&' of the link is written "&amp;", whereas the requests below need a
    // plain one.
    const std::string game = numberAfter(page->body, "/console/replay?account=" + account + "&amp;game=");
    ASSERT_FALSE(game.empty()) << page->body;
    EXPECT_NE(page->body.find("Death"), std::string::npos);

    const auto replay = get("/console/replay.json?account=" + account + "&game=" + game, session);
    ASSERT_EQ(replay->status, 200);
    const auto j = nlohmann::json::parse(replay->body);
    EXPECT_EQ(j["game"]["outcome"], "Death");
    // Asserted before the records are indexed, because a shorter array would make those reads go
    // past its end.
    ASSERT_EQ(j["records"].size(), 3u);
    EXPECT_EQ(j["records"][1]["name"], "flap");
    EXPECT_EQ(j["records"][1]["y"], 400);
    EXPECT_EQ(j["records"][2]["score"], 120);
    EXPECT_EQ(j["records"][1]["actors"][0]["id"], "Mouse");
    // A game number this player does not have is a bad request, not an empty replay.
    EXPECT_EQ(get("/console/replay.json?account=" + account + "&game=999999", session)->status, 400);
    EXPECT_EQ(get("/console/replay?account=" + account + "&game=" + game, session)->status, 200);

    const auto live = nlohmann::json::parse(get("/console/live.json", session)->body);
    // The newest record comes first, and the last one posted was the level end.
    EXPECT_EQ(live["latest"][0]["name"], "level_end");
    EXPECT_EQ(live["latest"][0]["player"], "rook");
    // The records carry fixed Timestamps, so they can count as recent only by when they arrived.
    EXPECT_EQ(live["records_last_minute"], 3);
    EXPECT_EQ(live["online"], 1);
}

TEST_F(ConsoleTest, RefusedCallsAreCountedByCause) {
    // The right game with a key that does not fit; the second client below has the right key and a
    // game that does not exist. Each has to be counted under its own cause.
    Client stranger(server.port(), TestServer::kGameId, randomKey());
    EXPECT_NE(stranger.call("game_status", Verb::Get).code, 200);
    Client nowhere(server.port(), 4242, server.key());
    EXPECT_NE(nowhere.call("game_status", Verb::Get).code, 200);
    const auto live = nlohmann::json::parse(get("/console/live.json", logIn())->body);
    std::map<std::string, std::int64_t> counts;
    // Reading a cause that was not reported adds it with 0, so a missing one fails the comparison
    // below instead of throwing.
    for (const auto& e : live["errors"])
        counts[e["cause"]] = e["count"];
    EXPECT_EQ(counts["unknown game"], 1) << live.dump();
    // The key is random, so the call may be counted under either cause; the sum accepts both.
    EXPECT_GE(counts["undecryptable data"] + counts["wrong game key"], 1) << live.dump();
}

TEST_F(ConsoleTest, DownloadsComeFromTheExportAndAWithdrawnPlayerLeavesNothing) {
    playOneGame("rook");
    playOneGame("wren");
    const std::string session = logIn();
    const auto events = get("/console/download?table=events_flat&format=csv", session);
    ASSERT_EQ(events->status, 200);
    EXPECT_EQ(events->get_header_value("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_NE(events->get_header_value("Content-Disposition").find("nimbrel-events_flat.csv"),
              std::string::npos);
    EXPECT_TRUE(events->body.starts_with("event_row,")) << events->body.substr(0, 80);
    EXPECT_NE(events->body.find("rook"), std::string::npos);
    EXPECT_EQ(get("/console/download?table=codebook&format=md", session)->status, 200);
    // The table must be one the export knows, so a path in its place is refused, and the format
    // has to suit the table: md is served for the codebook above but not for events.
    for (const char* bad :
         {"table=../../etc/passwd&format=csv", "table=events&format=xlsx", "table=events&format=md"})
        EXPECT_EQ(get(std::string("/console/download?") + bad, session)->status, 400) << bad;

    const auto account = std::to_string(accountOf("rook"));
    const std::string csrf = csrfOf(session);
    // The token is valid here and only the confirmation is missing, so the answer is 400 and not
    // 403. The same token is used again below.
    EXPECT_EQ(post("/console/withdraw", session, "csrf=" + csrf + "&account=" + account)->status, 400)
        << "not without the confirmation";
    EXPECT_GE(accountOf("rook"), 0);
    const auto done =
        post("/console/withdraw", session, "csrf=" + csrf + "&account=" + account + "&confirm=yes");
    EXPECT_EQ(done->status, 303);
    EXPECT_EQ(accountOf("rook"), -1);
    // Looked for by name and by account number, since a table without names could still hold rows
    // of the withdrawn player.
    for (const char* table : {"events", "scores", "events_flat", "games", "sessions", "players"}) {
        const auto r = get(std::string("/console/download?table=") + table + "&format=jsonl", session);
        ASSERT_EQ(r->status, 200) << table;
        EXPECT_EQ(r->body.find("rook"), std::string::npos) << table;
        // The comma closes the number; without it account 1 would also be found in the rows of
        // account 12.
        EXPECT_EQ(r->body.find("\"account_id\":" + account + ","), std::string::npos) << table;
    }
    // The other player is still there, so the tables above are not clear of the name merely
    // because they are empty.
    EXPECT_NE(get("/console/download?table=players&format=jsonl", session)->body.find("wren"),
              std::string::npos);
}

TEST_F(ConsoleTest, AdministratorsNeedAGoodPasswordAndAUniqueName) {
    // Each refused call has a single fault: a password that is too short, a name already taken, an
    // empty name.
    EXPECT_THROW(nimbrel::server::addAdmin(server.db(), server.settings(), "bo", "short"),
                 std::invalid_argument);
    EXPECT_THROW(nimbrel::server::addAdmin(server.db(), server.settings(), kAdmin, "another-long-password"),
                 std::invalid_argument);
    EXPECT_THROW(nimbrel::server::addAdmin(server.db(), server.settings(), "", "another-long-password"),
                 std::invalid_argument);
    // The name from the refused call above is still free, so a failed attempt leaves no account
    // behind.
    nimbrel::server::addAdmin(server.db(), server.settings(), "bo", "another-long-password");
    int status = 0;
    EXPECT_FALSE(logIn("bo", "another-long-password", &status).empty());
    EXPECT_EQ(status, 303);
}

}  // namespace

namespace {

TEST(ConsoleSessions, ExpireAndEachHasItsOwnCsrfToken) {
    testing_support::TestDatabase database;
    auto db =
        nimbrel::server::Store::open(database.location(), nimbrel::server::Store::Mode::CreateIfMissing);
    nimbrel::server::addAdmin(*db, testing_support::testSettings(), "ada", "console-password-1");
    // The first administrator in a new database has id 1; the name check below would fail if it
    // did not.
    const std::int64_t admin = 1;
    // Two session managers on one database that differ only in how long their sessions last. With
    // zero seconds a session is already over when it has been opened, so the test need not wait.
    nimbrel::server::ConsoleSessions lasting(*db, std::chrono::hours(1));
    nimbrel::server::ConsoleSessions expired(*db, std::chrono::seconds(0));
    const std::string a = lasting.open(admin), b = lasting.open(admin), gone = expired.open(admin);
    ASSERT_TRUE(lasting.find(a));
    EXPECT_EQ(lasting.find(a)->adminName, "ada");
    // Looked up through the manager with the long lifetime: the expiry belongs to the session as
    // it was opened, not to the manager that finds it.
    EXPECT_FALSE(lasting.find(gone)) << "a session past its expiry opens nothing";
    EXPECT_NE(lasting.find(a)->csrf, lasting.find(b)->csrf);
    EXPECT_TRUE(nimbrel::server::ConsoleSessions::csrfMatches(*lasting.find(a), lasting.find(a)->csrf));
    EXPECT_FALSE(nimbrel::server::ConsoleSessions::csrfMatches(*lasting.find(a), lasting.find(b)->csrf));
    std::string upper = a;
    for (auto& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(lasting.find(upper)) << "only the token as issued";
    // Closing ends this one session only; the other session of the same administrator goes on.
    lasting.close(a);
    EXPECT_FALSE(lasting.find(a));
    EXPECT_TRUE(lasting.find(b));
}

}  // namespace

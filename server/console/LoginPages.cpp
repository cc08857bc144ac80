// The console's login and logout.

#include "proto/Cipher.h"
#include "server/Text.h"
#include "server/console/AdminAccounts.h"
#include "server/console/ConsoleHandlers.h"

namespace nimbrel::server {
namespace {

// Bounds how long the login cookie lasts, and so how long an open form can be submitted.
constexpr auto kLoginFormLifetime = std::chrono::hours(1);

// Each call makes a new token of 32 random bytes, 64 hex digits, and puts it in both the hidden
// field and the cookie. The server stores nothing; logIn() only compares the two. Every refusal
// comes back through here, so the user gets a usable form at once.
ConsoleAnswer loginForm(ConsoleServices& s, int status, const std::string& notice, const std::string& name) {
    const std::string token = toHex(proto::randomBytes(32));
    PageParts p;
    p.title = "Log in";
    p.notice = notice;
    p.noticeIsError = !notice.empty();
    p.body =
        "<form class=\"card login\" method=\"post\" action=\"/console/login\">"
        "<input type=\"hidden\" name=\"login_token\" value=\"" +
        token +
        "\">"
        "<label>Administrator <input name=\"name\" autocomplete=\"username\" required value=\"" +
        escaped(name) +
        "\"></label>"
        "<label>Password <input name=\"password\" type=\"password\" autocomplete=\"current-password\" "
        "required>"
        "</label><button type=\"submit\">Log in</button></form>"
        "<p class=\"hint\">Administrators are added on the server with <code>nimbrel-server "
        "add-admin</code>.</p>";
    ConsoleAnswer a = htmlAnswer(status, pageHtml(p));
    a.headers.emplace_back("Set-Cookie", cookieHeader(s, kLoginCookie, token, kLoginFormLifetime));
    return a;
}

}  // namespace

ConsoleAnswer loginPage(ConsoleServices& s, const ConsoleCall&) {
    return loginForm(s, 200, "", "");
}

// Checks run in order: the form's token, the budget of failed logins, then the name and password.
// They answer 403, 429 and 401, each with a new form.
ConsoleAnswer logIn(ConsoleServices& s, const ConsoleCall& call) {
    // The form's token must be the one its cookie carries: another site's page can send the form
    // but can neither read nor set that cookie.
    const auto cookie = call.cookies.find(kLoginCookie);
    const auto given = call.form.find("login_token");
    // The end() tests must precede the dereferences. The format test refuses an empty or short
    // cookie even when the form's field equals it.
    if (cookie == call.cookies.end() || given == call.form.end() || !isSessionToken(cookie->second) ||
        !constantTimeEquals(cookie->second, given->second))
        return loginForm(s, 403, "The login form had expired. Please log in again.", "");
    const std::string name = call.field("name").value_or("");
    const std::string password = call.field("password").value_or("");
    // The prefixes keep the two kinds of key apart, so a name spelled like an address does not
    // share its count.
    const std::string byAddress = "address " + call.request.address;
    const std::string byName = "name " + name;
    // This comes before checkAdmin(), so a blocked login costs no password check. Either key alone
    // is enough to refuse.
    if (!s.budget.allows(byAddress) || !s.budget.allows(byName)) {
        s.settings.log("console: a login from " + logSafe(call.request.address, 64) +
                       " refused: too many failed logins; wait " +
                       std::to_string(s.options.loginWindow.count() / 60) + " minutes");
        return loginForm(s, 429,
                         "Too many failed logins. Wait " +
                             std::to_string(s.options.loginWindow.count() / 60) + " minutes and try again.",
                         name);
    }
    // An empty or overlong input skips checkAdmin() but then counts as a failed login and gets the
    // same message as a wrong password.
    const auto admin = name.empty() || name.size() > 64 || password.size() > 1024
                           ? std::nullopt
                           : checkAdmin(s.db, s.hasher, name, password);
    if (!admin) {
        // Counting both keys limits one address trying many names as well as many addresses trying
        // one name.
        s.budget.failed(byAddress);
        s.budget.failed(byName);
        s.settings.log("console: a failed login from " + logSafe(call.request.address, 64));
        return loginForm(s, 401, "That name and password do not match an administrator.", name);
    }
    const std::string token = s.sessions.open(admin->id);
    s.settings.log("console: " + logSafe(admin->name, 64) + " logged in from " +
                   logSafe(call.request.address, 64));
    ConsoleAnswer a = redirectTo("/console/live");
    a.headers.emplace_back("Set-Cookie", cookieHeader(s, kSessionCookie, token, s.sessions.lifetime()));
    // An empty value with zero lifetime makes the browser drop the login cookie, whose form has
    // done its work.
    a.headers.emplace_back("Set-Cookie", cookieHeader(s, kLoginCookie, "", std::chrono::seconds(0)));
    return a;
}

ConsoleAnswer logOut(ConsoleServices& s, const ConsoleCall& call) {
    // The session is closed on the server too, so a kept copy of the cookie no longer opens it.
    s.sessions.close(call.token);
    ConsoleAnswer a = redirectTo("/console/login");
    a.headers.emplace_back("Set-Cookie", cookieHeader(s, kSessionCookie, "", std::chrono::seconds(0)));
    return a;
}

}  // namespace nimbrel::server

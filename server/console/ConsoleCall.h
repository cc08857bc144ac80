#pragma once
// What the console's handlers share: the services behind them, one request as they see it, and
// the ways to answer it.

#include <map>
#include <optional>
#include <string>

#include "server/PasswordHasher.h"
#include "server/console/AttemptBudget.h"
#include "server/console/Console.h"
#include "server/console/ConsoleSessions.h"
#include "server/console/Html.h"

namespace nimbrel::server {

inline constexpr const char* kSessionCookie = "nimbrel_console";
inline constexpr const char* kLoginCookie = "nimbrel_console_login";

struct ConsoleServices {
    ConsoleServices(Store& database, const Settings& s, const RefusalCounts& r, ConsoleOptions o);

    Store& db;
    const Settings settings;
    const RefusalCounts& refusals;
    const ConsoleOptions options;
    PasswordHasher hasher;
    ConsoleSessions sessions;
    AttemptBudget budget;
};

struct ConsoleCall {
    const ConsoleRequest& request;
    std::string path;                          // decoded, without the query
    std::map<std::string, std::string> query;  // GET fields
    std::map<std::string, std::string> form;   // POST fields
    std::map<std::string, std::string> cookies;
    std::optional<ConsoleSession> session;  // set for every handler but the login's
    std::string token;                      // the session cookie's token

    std::optional<std::string> field(const std::string& name) const;  // form first, then query
    // A whole number field; nullopt when missing or not a number.
    std::optional<std::int64_t> number(const std::string& name) const;
};

ConsoleAnswer htmlAnswer(int status, std::string html);
ConsoleAnswer jsonAnswer(std::string json);
ConsoleAnswer textAnswer(int status, std::string text);
// 303 See Other: after a form, the browser fetches the page with GET.
ConsoleAnswer redirectTo(const std::string& location);

// The page frame of a logged-in call.
PageParts partsFor(const ConsoleCall& call, std::string title, Section section);
ConsoleAnswer errorPage(const ConsoleCall& call, int status, const std::string& message);

// A cookie header value: the attributes every console cookie has.
std::string cookieHeader(const ConsoleServices& s, const std::string& name, const std::string& value,
                         std::chrono::seconds maxAge);

// URL query text of a value (for links).
std::string urlEncoded(std::string_view text);

}  // namespace nimbrel::server

// "game_data": named text values per player. Names must be XML names, because a fetch returns
// each value as an element of that name; "index" and "format" are reserved.

#include "server/Handlers.h"
#include "server/Params.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

constexpr std::size_t kMaxNamesPerCall = 100;
constexpr std::size_t kMaxValueBytes = 64 * 1024;
constexpr std::int64_t kMaxNamesPerPlayer = 1000;

// These two arrive among the call's parameters and would pass validName, so without this test they
// would be treated as the player's variables.
bool isProtocolField(const std::string& name) {
    return name == "GameKey" || name == "Platform";
}

// Accepts 1 to 64 ASCII characters, the first a letter or underscore. The ranges are spelled out
// so that the locale has no say.
bool validName(const std::string& name) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (name.empty() || name.size() > 64 || !letter(name[0])) return false;
    for (const char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-') return false;
    // XML reserves names that begin with "xml" in any mix of case, so "XmlData" is refused while
    // "xm" passes.
    return !(name.size() >= 3 && (name[0] == 'x' || name[0] == 'X') && (name[1] == 'm' || name[1] == 'M') &&
             (name[2] == 'l' || name[2] == 'L'));
}

// The names of a call's variable set, checked.
std::vector<std::string> variableNames(const Call& call) {
    std::vector<std::string> names;
    for (const auto& item : call.params.items()) {
        if (isProtocolField(item.key())) continue;
        if (!validName(item.key())) throw ParamError("A variable name is not allowed.");
        names.push_back(item.key());
    }
    if (names.size() > kMaxNamesPerCall) throw ParamError("Too many variables in one call.");
    return names;
}

}  // namespace

// Only the parameter names matter here; their values are ignored. A name with no stored row adds
// no element, so the caller sees a gap rather than an error. The session must be resolved, since
// its account id selects the rows.
Answer fetchGameData(Services& s, const Call& call) {
    const auto names = variableNames(call);
    return s.db.read([&](Connection& c) {
        ResultXml result;
        for (const auto& name : names) {
            auto& q = c.query("SELECT value FROM game_data WHERE account_id=? AND name=?");
            q.bind(1, call.session->accountId).bind(2, name);
            if (q.step()) result.add(name.c_str(), q.text(0));
            q.reset();
        }
        return Answer::ok(result.str());
    });
}

Answer storeGameData(Services& s, const Call& call) {
    const auto names = variableNames(call);
    // Values are converted and checked before the database job starts, so one bad variable stops
    // the call before anything is written.
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& name : names) {
        const auto& v = call.params.at(name);
        if ((name == "index" || name == "format") && !v.is_null())
            throw ParamError("The variable names index and format are reserved.");
        if (!v.is_null() && !v.is_string() && !v.is_number() && !v.is_boolean())
            throw ParamError("A variable must hold a text or a number.");
        // A string is kept without JSON quotes, and a number or boolean as its JSON text, so true
        // becomes "true". A null becomes an empty text; it does not delete the row.
        std::string text = v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump();
        // The limit counts bytes, not characters: 65536 bytes pass and 65537 do not.
        if (text.size() > kMaxValueBytes || !isCleanUtf8(text))
            throw ParamError("A variable is too long or not readable text.");
        values.emplace_back(name, std::move(text));
    }
    return once(s, call, [&](Connection& c) {
        for (const auto& [name, value] : values) {
            // Storing a known name again replaces its value and time, and the player's row count
            // stays the same.
            c.query(
                 "INSERT INTO game_data(account_id, name, value, updated_at) VALUES(?,?,?,?) "
                 "ON CONFLICT(account_id, name) DO UPDATE SET value=excluded.value, "
                 "updated_at=excluded.updated_at")
                .bind(1, call.session->accountId)
                .bind(2, name)
                .bind(3, value)
                .bind(4, nowSeconds())
                .run();
        }
        // Counted after the writes, because only new names add rows. A player with 1000 names can
        // still update 10 of them, but one with 995 who sends 10 new ones reaches 1005 and is
        // refused.
        auto& count = c.query("SELECT COUNT(*) FROM game_data WHERE account_id=?");
        count.bind(1, call.session->accountId);
        count.step();
        // The number is taken out before the reset, and the reset comes before the throw below, so
        // the statement is not left open.
        const auto n = count.integer(0);
        count.reset();
        // Rolled back with the whole job by the savepoint.
        if (n > kMaxNamesPerPlayer)
            throw ParamError("This player already stores the most variables allowed.");
        return Answer::done();
    });
}

Answer deleteGameData(Services& s, const Call& call) {
    const auto names = variableNames(call);
    // A name that is not stored matches no row and the call still ends in done(), so deleting
    // needs no earlier fetch.
    return once(s, call, [&](Connection& c) {
        for (const auto& name : names)
            c.query("DELETE FROM game_data WHERE account_id=? AND name=?")
                .bind(1, call.session->accountId)
                .bind(2, name)
                .run();
        return Answer::done();
    });
}

}  // namespace nimbrel::server

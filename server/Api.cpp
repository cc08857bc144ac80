#include "server/Api.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <map>

#include "proto/Cipher.h"
#include "proto/Envelope.h"
#include "proto/FormEncoding.h"
#include "server/Handlers.h"
#include "server/Params.h"
#include "server/Text.h"

namespace nimbrel::server {
namespace {

constexpr int kUniformCode = 400;
constexpr const char* kUniformText = "The request could not be processed.";
constexpr int kJsonMaxDepth = 16;

// Signals the uniform failure from anywhere in decoding; the reason is for the log only.
struct Uniform {
    const char* reason;
};

// The rows a call needs are not in memory, and it was to be made from memory only.
struct NotRemembered {};

using Handler = Answer (*)(Services&, const Call&);

struct Route {
    Handler handler;
    bool needsSession;
    bool registeredOnly;
    bool allowedWhenDisabled;
};

const std::map<std::pair<std::string, Method>, Route>& routes() {
    static const std::map<std::pair<std::string, Method>, Route> table = {
        {{"game_status", Method::Get}, {gameStatus, false, false, true}},
        {{"login", Method::Post}, {logIn, false, false, false}},
        {{"login", Method::Delete}, {logOut, true, false, true}},
        {{"game_data", Method::Get}, {fetchGameData, true, true, false}},
        {{"game_data", Method::Post}, {storeGameData, true, true, false}},
        {{"game_data", Method::Delete}, {deleteGameData, true, true, false}},
        {{"game_highscore", Method::Post}, {submitScore, true, true, false}},
        {{"game_highscore", Method::Get}, {scoreList, true, true, false}},
        {{"game_log", Method::Post}, {logEvent, true, false, false}},
        {{"survey", Method::Get}, {getSurvey, true, true, false}},
        {{"survey", Method::Post}, {submitAnswers, true, true, false}},
    };
    return table;
}

bool isKnownCall(const std::string& name) {
    for (const auto& [key, route] : routes())
        if (key.first == name) return true;
    return false;
}

nlohmann::json parseParams(const std::string& text) {
    bool tooDeep = false;
    auto json = nlohmann::json::parse(
        text,
        [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > kJsonMaxDepth) tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep || json.is_discarded() || !json.is_object())
        throw Uniform{"the parameters are not a JSON object"};
    return json;
}

struct SessionRow {
    Session session;
    std::string state;
    std::int64_t lastSeen;
};

struct Lookup {
    std::optional<Game> game;
    std::optional<SessionRow> session;
};

// The game and, when an API key is given, its session, read in one snapshot.
Lookup lookUp(Store& db, std::int64_t gameId, const std::optional<std::string>& keyHash) {
    return db.read([&](Connection& c) {
        Lookup found;
        auto& g = c.query(
            "SELECT game_key, lumora_enabled, logging_enabled, anon_logging_enabled, show_offline_warning, "
            "open_enrollment FROM games WHERE id=?");
        g.bind(1, gameId);
        if (!g.step()) return found;
        found.game = Game{gameId,
                          g.text(0),
                          g.integer(1) != 0,
                          g.integer(2) != 0,
                          g.integer(3) != 0,
                          g.integer(4) != 0,
                          g.integer(5) != 0};
        g.reset();
        if (!keyHash) return found;
        auto& q = c.query(
            "SELECT s.id, s.account_id, a.kind, s.state, s.last_seen_at FROM sessions s JOIN accounts a ON "
            "a.id=s.account_id WHERE s.key_hash=? AND a.game_id=?");
        q.bind(1, *keyHash).bind(2, gameId);
        if (q.step())
            found.session =
                SessionRow{{q.integer(0), q.integer(1), q.text(2) == "anonymous"}, q.text(3), q.integer(4)};
        q.reset();
        return found;
    });
}

// The rows from memory when every one needed is there (a session only while it is live and not
// idle as remembered), or else from the database, keeping what it holds for the next request.
Lookup findRows(Store& db, RowCache& cache, std::int64_t gameId, const std::optional<std::string>& keyHash,
                bool mayRemember, bool onlyRemembered, std::chrono::seconds idleTimeout, bool& remembered) {
    if (mayRemember) {
        Lookup kept{cache.game(gameId), std::nullopt};
        if (kept.game && keyHash) {
            const auto s = cache.session(gameId, *keyHash);
            if (s && nowSeconds() - s->lastSeen <= idleTimeout.count())
                kept.session = SessionRow{s->session, "live", s->lastSeen};
        }
        if (kept.game && (!keyHash || kept.session)) {
            remembered = true;
            return kept;
        }
        if (onlyRemembered) throw NotRemembered{};
    }
    const auto generation = cache.generation();
    Lookup found = lookUp(db, gameId, keyHash);
    if (found.game) cache.keepGame(*found.game, generation);
    if (found.session && found.session->state == "live")
        cache.keepSession(gameId, *keyHash, {found.session->session, found.session->lastSeen}, generation);
    return found;
}

bool isApiKeyShape(const std::string& key) {
    if (key.size() != 64) return false;
    for (const char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

std::string uniformFailureBody() {
    return proto::buildEnvelope({kUniformCode, std::nullopt, std::string(kUniformText)});
}

Api::Api(Store& db, const Settings& settings)
    : db_(db),
      settings_(settings),
      hasher_(settings.hashOps, settings.hashMemory, settings.hashConcurrency,
              settings.keepHashMemory ? PasswordHasher::Blocks::Kept : PasswordHasher::Blocks::Freed),
      throttle_(settings_),
      services_{db_, settings_, hasher_, throttle_},
      rows_(RowCache::Limits{}),
      watch_(db_.watch(rows_)),
      cleanup_(db_, settings_),
      refusals_(settings_.log, settings_.refusalLogInterval, "refused") {}

Answer Api::process(const HttpRequest& request, std::optional<Game>& game, Rows& rows) {
    // Form fields: the query string for GET, the form body for POST.
    const bool post = request.method == "POST";
    if (!post && request.method != "GET") throw Uniform{"not GET or POST"};
    if (post && !request.contentType.empty() &&
        request.contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
        throw Uniform{"not a form body"};
    const auto form = proto::parseForm(post ? request.body : request.query);
    if (!form) throw Uniform{"unreadable form fields"};
    for (const auto& [name, value] : *form)
        if (name != "ID" && name != "Data" && name != "ApiKey" && name != "_method")
            throw Uniform{"an unknown form field"};
    const auto idField = form->find("ID");
    const auto dataField = form->find("Data");
    if (idField == form->end() || dataField == form->end()) throw Uniform{"no ID or no Data field"};

    // The game, its key and the parameters: every failure here is the same uniform answer.
    std::int64_t gameId = 0;
    const std::string& idText = idField->second;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), gameId);
    const bool idOk = !idText.empty() && ec == std::errc() && end == idText.data() + idText.size() &&
                      gameId >= 0 && gameId <= INT32_MAX;
    const auto keyField = form->find("ApiKey");
    const bool keyOk = keyField != form->end() && isApiKeyShape(keyField->second);
    rows.gameId = gameId;
    if (keyOk) rows.keyHash = sha256Hex(keyField->second);
    if (!idOk && rows.onlyRemembered) throw NotRemembered{};
    Lookup found = idOk ? findRows(db_, rows_, gameId, rows.keyHash, rows.mayRemember, rows.onlyRemembered,
                                   settings_.sessionIdleTimeout, rows.remembered)
                        : Lookup{};
    game = std::move(found.game);
    // An unknown game still costs a decryption, and bad padding still costs the parsing of the
    // text, so the time taken tells neither.
    static const std::string kNoKey(proto::Cipher::kKeySize, '\0');
    const auto cipher = proto::Cipher::create(game ? game->key : kNoKey);
    const auto opened =
        (cipher && !dataField->second.empty()) ? cipher->open(dataField->second) : std::nullopt;
    if (!opened) throw Uniform{"Data is not a whole encrypted message"};
    // The parameters are parsed whatever went wrong before, so that every failure takes the same
    // time; the reason given for the log is the first thing that went wrong.
    const auto parsed = [&](const char* earlierFault) {
        try {
            return parseParams(opened->text);
        } catch (const Uniform&) {
            if (earlierFault) throw Uniform{earlierFault};
            throw;
        }
    };
    if (!game) {
        parsed("unknown game");
        throw Uniform{"unknown game"};
    }
    const auto params = parsed(opened->paddingOk ? nullptr : "bad padding");
    if (!opened->paddingOk) throw Uniform{"bad padding"};
    const auto keyIt = params.find("GameKey");
    if (keyIt == params.end() || !keyIt->is_string() ||
        !constantTimeEquals(keyIt->get_ref<const std::string&>(), game->key))
        throw Uniform{"wrong GameKey"};
    if (!jsonTextsClean(params)) throw ParamError("The parameters hold unreadable text.");

    // The call and its method.
    Method method = post ? Method::Post : Method::Get;
    if (const auto m = form->find("_method"); m != form->end()) {
        if (!post || m->second != "DELETE") return Answer::fail(405, "That method is not supported.");
        method = Method::Delete;
    }
    const auto route = routes().find({request.call, method});
    if (route == routes().end()) {
        if (!isKnownCall(request.call)) return Answer::fail(404, "Unknown call.");
        return Answer::fail(405, "This call does not accept that method.");
    }
    if (!game->lumoraEnabled && !route->second.allowedWhenDisabled)
        return Answer::fail(503, "The research server is not accepting calls for this game.");

    Call call{request.call,   method, *game, params, std::nullopt, sha256Hex(dataField->second),
              request.address};
    call.rowsFromCache = rows.remembered;
    call.touchedAt = &rows.touchedAt;
    call.deferTo = rows.deferTo;

    // The session named by ApiKey, when one is given or needed.
    const bool isLogin = request.call == "login" && method == Method::Post;
    if (keyField != form->end() && !isLogin) {
        const auto& row = found.session;
        if (!row) return Answer::fail(401, "Your session is not valid. Please log in again.");
        call.session = row->session;
        const bool idle = nowSeconds() - row->lastSeen > settings_.sessionIdleTimeout.count();
        // A resent request that was already handled gets its first answer, even from a session that
        // has ended since. (For live sessions the write itself checks this.)
        if ((row->state != "live" || idle) && (method != Method::Get || request.call == "survey")) {
            if (auto earlier = db_.read([&](Connection& c) { return findHandled(c, call); })) return *earlier;
        }
        if (row->state == "superseded")
            return Answer::fail(403,
                                "You have been logged out because this account logged in on another device.");
        if (row->state != "live" || idle)
            return Answer::fail(401, "Your session has ended. Please log in again.");
    }
    if (route->second.needsSession && !call.session) return Answer::fail(401, "You are not logged in.");
    if (route->second.registeredOnly && call.session->anonymous)
        return Answer::fail(401, "This function is restricted to registered users.");
    return route->second.handler(services_, call);
}

std::optional<Answer> Api::fromRemembered(const HttpRequest& request, std::optional<Game>& game) {
    Rows rows;
    rows.mayRemember = true;
    try {
        Answer answer = process(request, game, rows);
        if (!rows.remembered || answer.httpCode == 200) {
            if (answer.httpCode == 200) keepTouch(rows);
            return answer;
        }
    } catch (const Uniform&) {
        if (!rows.remembered) throw;
    } catch (const ParamError&) {
        if (!rows.remembered) throw;
    } catch (const StaleRows&) {
        // the write found the rows changed, and did nothing
    }
    // What was remembered may be what made this answer: the database has the last word.
    rows_.forget(rows.gameId, rows.keyHash);
    game.reset();
    return std::nullopt;
}

// A request answered later: what its steps share.
struct Api::LaterCall {
    HttpRequest request;
    Later later;
    std::chrono::steady_clock::time_point start;
    std::optional<Game> game;
    Rows rows;
    Answer answer;
};

bool Api::answerLater(const HttpRequest& request, Later later) {
    if (!mayAnswerLater(request)) return false;
    auto call = std::make_shared<LaterCall>();
    call->start = std::chrono::steady_clock::now();
    call->rows.mayRemember = true;
    call->rows.onlyRemembered = true;
    DeferredWrite deferred;
    call->rows.deferTo = &deferred;
    try {
        process(request, call->game, call->rows);
    } catch (...) {
        // Whatever went wrong, handle() does it over with the database's rows and says why.
        return false;
    }
    // Anything but a write left for later (a refusal) is handle()'s to answer from the database.
    if (!deferred.job) return false;
    call->rows.deferTo = nullptr;
    call->request = request;
    call->later = std::move(later);
    db_.writeThen([call, job = std::move(deferred.job)](Connection& c) { call->answer = job(c); },
                  [this, call](std::exception_ptr error) {
                      // On the store's thread: only hand over.
                      call->later.post([this, call, error] { finishLater(*call, error); });
                  });
    return true;
}

void Api::finishLater(LaterCall& call, std::exception_ptr error) {
    std::optional<Answer> answer = std::move(call.answer);
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const StaleRows&) {
            // The write found the remembered rows changed, and did nothing.
            answer.reset();
        } catch (const std::exception& e) {
            settings_.log("error in " + logSafe(call.request.call) + ": " + logSafe(e.what(), 300));
            answer = Answer::fail(500, "The server could not complete the request.");
        }
    }
    if (!answer || (answer->httpCode != 200 && !error)) {
        // What was remembered may be what made this answer: the database has the last word.
        rows_.forget(call.rows.gameId, call.rows.keyHash);
        return call.later.instead(std::move(call.request));
    }
    if (answer->httpCode == 200) keepTouch(call.rows);
    call.later.reply(respond(call.request, call.game, answer, std::string(), call.start));
}

void Api::keepTouch(const Rows& rows) {
    if (rows.touchedAt && rows.keyHash) rows_.touch(rows.gameId, *rows.keyHash, *rows.touchedAt);
}

namespace {

// Why a request got the uniform failure, in words a study team can act on. The reasons never hold
// a key, a password, ciphertext or decrypted text.
std::string refusalInWords(const std::string& reason) {
    static const std::pair<const char*, const char*> words[] = {
        {"unknown game",
         "it names a game id this server does not have (check the game's deployment settings)"},
        {"wrong GameKey",
         "it was sent with a game key other than the one registered for its game (check the game's "
         "deployment settings, or replace the key with add-game)"},
        {"bad padding",
         "its data could not be decrypted: a wrong game key (check the game's deployment settings), or a "
         "damaged "
         "or altered request"},
        {"the parameters are not a JSON object",
         "its data could not be read: a wrong game key (check the game's deployment settings), or a damaged "
         "or "
         "altered request"},
        {"Data is not a whole encrypted message",
         "its data could not be decrypted: a wrong game key, or a damaged or altered request"},
    };
    for (const auto& [reasonText, text] : words)
        if (reason == reasonText) return text;
    return "the request was malformed (" + reason + ")";
}

// The same reasons as a short cause for the console's count of refusals.
std::string refusalCause(const std::string& reason) {
    static const std::pair<const char*, const char*> causes[] = {
        {"unknown game", "unknown game"},
        {"wrong GameKey", "wrong game key"},
        {"bad padding", "undecryptable data"},
        {"the parameters are not a JSON object", "undecryptable data"},
        {"Data is not a whole encrypted message", "undecryptable data"},
    };
    for (const auto& [reasonText, cause] : causes)
        if (reason == reasonText) return cause;
    return "malformed request";
}

}  // namespace

std::string Api::handle(const HttpRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<Game> game;
    std::optional<Answer> answer;
    std::string reason;
    try {
        if (request.call == "game_log") answer = fromRemembered(request, game);
        if (!answer) {
            Rows rows;
            answer = process(request, game, rows);
            if (answer->httpCode == 200) keepTouch(rows);
        }
    } catch (const Uniform& e) {
        reason = e.reason;
    } catch (const ParamError& e) {
        // The same answer as for a message that could not be decrypted: an answer that differed
        // would tell what a tampered message decrypted to.
        reason = e.what();
    } catch (const std::exception& e) {
        settings_.log("error in " + logSafe(request.call) + ": " + logSafe(e.what(), 300));
        answer = Answer::fail(500, "The server could not complete the request.");
    }
    return respond(request, game, answer, reason, start);
}

std::string Api::respond(const HttpRequest& request, const std::optional<Game>& game,
                         const std::optional<Answer>& answer, const std::string& reason,
                         std::chrono::steady_clock::time_point start) {
    std::string body;
    int code = 400;
    if (!answer) {
        body = uniformFailureBody();
    } else {
        code = answer->httpCode;
        proto::Envelope envelope{answer->httpCode, std::nullopt, answer->error};
        if (answer->result) {
            const auto cipher = proto::Cipher::create(game->key);
            if (cipher) {
                envelope.data = cipher->encrypt(*answer->result);
            } else {
                settings_.log("game " + std::to_string(game->id) + " has a stored key of the wrong length");
                envelope = {500, std::nullopt, std::string("The server could not complete the request.")};
            }
        }
        body = proto::buildEnvelope(envelope);
    }
    // Why the call was refused, for whoever runs the study: the player's own message, or the
    // reason behind the uniform failure.
    if (code != 200) {
        const std::string why = !reason.empty()           ? refusalInWords(reason)
                                : answer && answer->error ? logSafe(*answer->error, 200)
                                                          : "HTTP code " + std::to_string(code);
        refusals_.report(logSafe(request.address, 64),
                         logSafe(request.call, 32) + " (" + std::to_string(code) + "): " + why);
        refusalCounts_.count(!reason.empty()           ? refusalCause(reason)
                             : answer && answer->error ? logSafe(*answer->error, 100)
                                                       : "HTTP code " + std::to_string(code));
    }
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    settings_.log(request.method + " " + logSafe(request.call, 32) + " from " + logSafe(request.address, 64) +
                  " game=" + (game ? std::to_string(game->id) : std::string("-")) + " -> " +
                  std::to_string(code) + " in " + numberText(std::round(ms * 10) / 10) + " ms" +
                  (reason.empty() ? std::string() : " (" + reason + ")"));
    return body;
}

}  // namespace nimbrel::server

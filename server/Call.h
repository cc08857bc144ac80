#pragma once
// What one decoded, authenticated request looks like to the call handlers, and what they answer.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/LoginThrottle.h"
#include "server/PasswordHasher.h"
#include "server/Settings.h"
#include "server/Store.h"

namespace nimbrel::server {

struct Game {
    std::int64_t id = 0;
    std::string key;
    bool lumoraEnabled = true;
    bool loggingEnabled = true;
    bool anonLoggingEnabled = false;
    bool showOfflineWarning = false;
    bool openEnrollment = false;
};

struct Session {
    std::int64_t id = 0;
    std::int64_t accountId = 0;
    bool anonymous = false;
};

enum class Method { Get, Post, Delete };

struct DeferredWrite;

struct Call {
    std::string name;
    Method method = Method::Get;
    const Game& game;
    const nlohmann::json& params;  // the decrypted parameter object
    std::optional<Session> session;
    std::string dataHash;  // SHA-256 of the Data field's text: identifies a resent request
    std::string address;   // the client's IP address
    // The game and session were taken from memory (RowCache), not read for this request: once()
    // confirms them inside its write and throws StaleRows when they no longer hold.
    bool rowsFromCache = false;
    // When set, once() stores here the last_seen time its write gave the session.
    std::optional<std::int64_t>* touchedAt = nullptr;
    // When set, once() does not write: it leaves its job here (see DeferredWrite) and returns a
    // placeholder answer; the handler's job must then own what it uses.
    DeferredWrite* deferTo = nullptr;
};

// The rows a call was made from are out of date: it did nothing, and is to be answered from the
// rows as the database holds them.
class StaleRows : public std::exception {
  public:
    const char* what() const noexcept override { return "the remembered rows are out of date"; }
};

// A handler's answer: http_code and either a result document (sent encrypted as Data) or an error
// text for the player.
struct Answer {
    int httpCode = 200;
    std::optional<std::string> result;
    std::optional<std::string> error;

    static Answer ok(std::string resultXml) { return {200, std::move(resultXml), std::nullopt}; }
    static Answer done() { return {}; }
    static Answer fail(int code, std::string text) { return {code, std::nullopt, std::move(text)}; }
};

// Where once() leaves its write when the request is to be answered after its commit, without a
// thread waiting for it: the whole transaction's job, owning what it uses.
struct DeferredWrite {
    std::function<Answer(Connection&)> job;
};

// A parameter of the wrong type or size: answered with the uniform failure; the text (which must
// not quote the request) goes to the log.
class ParamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The shared parts every handler may use.
struct Services {
    Store& db;
    const Settings& settings;
    PasswordHasher& hasher;
    LoginThrottle& throttle;
};

// Builds a result document: <result> with child elements.
class ResultXml final {
  public:
    ResultXml() : root_(doc_.append_child("result")) {}
    pugi::xml_node root() { return root_; }
    ResultXml& add(const char* name, const std::string& text);
    ResultXml& add(const char* name, std::int64_t value) { return add(name, std::to_string(value)); }
    ResultXml& flag(const char* name, bool on) { return add(name, std::string(on ? "1" : "0")); }
    std::string str() const;

  private:
    pugi::xml_document doc_;
    pugi::xml_node root_;
};

// Adds the four status flags of a game to a result.
void addStatusFlags(ResultXml& result, const Game& game);

// Runs a state-changing job once per distinct request: inside one durable transaction it checks
// that the session is still live, answers a resent request (same game, account and Data text) as
// it was answered before, and otherwise runs the job and remembers a successful answer. For a
// call made from remembered rows it also checks that the session is not idle and the game row is
// as remembered, and throws StaleRows (having changed nothing) when either does not hold. With
// call.deferTo set it leaves that transaction there instead of running it.
Answer once(Services& services, const Call& call, const std::function<Answer(Connection&)>& job);

// The statements that store a row of a table's columns, made once (see onceInsert()).
struct RowSql {
    RowSql(const std::string& table, const std::vector<std::string>& columns);
    std::string insert;        // INSERT ... VALUES(?, ...)
    std::string oneStatement;  // the checks, the touch and both inserts at once
};

// A job that stores one row and is answered done(): the row's statements, and what binds its
// values to parameters first, first + 1, ... of a statement. It must own what it uses.
struct RowInsert {
    const RowSql& sql;
    std::function<void(Statement&, int first)> bind;
};

// once() for such a job. For a call made from remembered rows on PostgreSQL the checks, the touch
// and both inserts are one statement, which needs no answer before the COMMIT.
Answer onceInsert(Services& services, const Call& call, RowInsert row);

// An earlier answer to this same request, if it was handled before.
std::optional<Answer> findHandled(Connection& c, const Call& call);

}  // namespace nimbrel::server

#pragma once
// A research server on a loopback port with a temporary database, and a client that builds its
// requests the way the game's client does: parameters + GameKey (+ Platform for logins and while
// logged out) as JSON, encrypted into Data; ID, Data and ApiKey as form fields; GET fields in the
// query string, POST fields as a form body; DELETE as POST with _method=DELETE.

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "server/Admin.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Store.h"

namespace testing_support {

// A folder that is removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The database a test runs against. With NIMBREL_TEST_PG_STATE naming the state folder of a
// throw-away PostgreSQL cluster (scripts/pg-test-cluster), a new schema in that cluster, dropped at
// the end; otherwise an SQLite file in a temporary folder.
class TestDatabase {
  public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    // What --db and Store::open take.
    const std::string& location() const { return location_; }
    static bool onPostgres();

  private:
    TempDir dir_;
    std::string adminUri_;
    std::string schema_;
    std::string location_;
};

// Settings for tests: the cheapest argon2id, no log output.
nimbrel::server::Settings testSettings();

// A random 32-character game key.
std::string randomKey();

struct Reply {
    int httpStatus = 0;  // the HTTP status itself
    std::string body;    // the raw envelope text
    int code = 0;        // http_code of the envelope
    std::optional<std::string> error;
    std::shared_ptr<pugi::xml_document> result;  // the decrypted Data document, when present

    pugi::xml_node root() const { return result ? result->document_element() : pugi::xml_node(); }
    std::string text(const char* child) const { return root().child(child).text().as_string(); }
};

class TestServer {
  public:
    static constexpr std::int64_t kGameId = 18;

    // With a web root, the server also serves that folder's files at "/"; with console, the study
    // console at "/console/".
    explicit TestServer(nimbrel::server::Settings settings = testSettings(),
                        nimbrel::server::GameFlags flags = {},
                        std::optional<std::filesystem::path> webRoot = std::nullopt, bool console = false);
    ~TestServer();

    nimbrel::server::Store& db() { return *db_; }
    nimbrel::server::Api& api() { return *api_; }
    const nimbrel::server::Settings& settings() const { return settings_; }
    std::uint16_t port() const { return http_->port(); }
    const std::string& key() const { return key_; }
    const std::filesystem::path& dir() const { return dir_.path(); }

    void addUser(const std::string& name, const std::string& password,
                 const std::optional<std::string>& code = std::nullopt);
    void setFlags(const nimbrel::server::GameFlags& flags);

    const std::string& location() const { return database_.location(); }

  private:
    TempDir dir_;
    TestDatabase database_;
    nimbrel::server::Settings settings_;
    std::string key_;
    std::unique_ptr<nimbrel::server::Store> db_;
    std::unique_ptr<nimbrel::server::Api> api_;
    std::unique_ptr<nimbrel::server::HttpServer> http_;
};

enum class Verb { Get, Post, Delete };

class Client {
  public:
    Client(std::uint16_t port, std::int64_t gameId, std::string key, std::string platform = "Android");

    // One call. The ApiKey held by the client is sent unless the call is a login.
    Reply call(const std::string& name, Verb verb, nlohmann::json params = nlohmann::json::object(),
               bool isLogin = false);
    // Sends raw form fields exactly as given (for hostile-input tests).
    Reply raw(const std::string& name, Verb verb, const std::string& fields,
              const std::string& contentType = "application/x-www-form-urlencoded");
    // The Data text of a request as the client would build it (for resending the very same bytes).
    std::string encryptParams(nlohmann::json params, bool isLogin) const;
    Reply send(const std::string& name, Verb verb, const std::string& data, bool isLogin);
    // The same call as a request handed straight to an Api (no HTTP), and its reply.
    nimbrel::server::HttpRequest request(const std::string& name, Verb verb,
                                         nlohmann::json params = nlohmann::json::object(),
                                         bool isLogin = false) const;
    Reply callOn(nimbrel::server::Api& api, const std::string& name, Verb verb,
                 nlohmann::json params = nlohmann::json::object(), bool isLogin = false);

    Reply logIn(const std::string& user, const std::string& password, bool isCode = false);
    Reply logInAnonymous(std::uint32_t id);

    std::optional<std::string> apiKey;
    std::optional<std::string> universalId;
    std::int64_t gameId;
    std::string address = "127.0.0.1";  // the client address callOn's requests come from

  private:
    std::string fields(const std::string& data, Verb verb, bool isLogin) const;
    Reply decode(int httpStatus, std::string body) const;

    std::string key_;
    std::string platform_;
    httplib::Client http_;
};

}  // namespace testing_support

/*
 * Builds what the server tests run on: a temporary folder, a database on either engine, a server
 * over it and a client that speaks its protocol. NIMBREL_TEST_PG_STATE decides the engine for the
 * whole run. A client call is encrypted, laid out as form fields, sent, and its answer decrypted
 * into a Reply; callOn builds the same fields but hands them straight to the Api. Client and
 * server must hold the same game key, or neither can read the other. A successful login leaves its
 * ApiKey and UniversalID in the client, where they shape the requests after it.
 */
#include "TestServer.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

#include "proto/Base64.h"
#include "proto/Cipher.h"
#include "proto/Envelope.h"
#include "proto/FormEncoding.h"
#include "server/Postgres.h"

namespace testing_support {

namespace fs = std::filesystem;
using namespace nimbrel::server;

TempDir::TempDir() {
    std::random_device rd;
    // Two random numbers in the name keep test processes running side by side out of each other's
    // folders.
    path_ = fs::temp_directory_path() / ("nimbrel-test-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

namespace {

// An empty result means SQLite. When the variable is set but its url file gives no address, this
// throws, so a run meant for PostgreSQL can't quietly test SQLite instead.
std::string clusterUri() {
    const char* state = std::getenv("NIMBREL_TEST_PG_STATE");
    if (!state || !*state) return {};
    std::ifstream in(fs::path(state) / "url");
    std::string uri;
    if (!std::getline(in, uri) || uri.empty())
        throw std::runtime_error(std::string("no PostgreSQL test cluster is running (") + state + "/url)");
    return uri;
}

}  // namespace

// Asks the same question as clusterUri but reads no file, so a test can call it before it has a
// database.
bool TestDatabase::onPostgres() {
    const char* state = std::getenv("NIMBREL_TEST_PG_STATE");
    return state && *state;
}

TestDatabase::TestDatabase() : adminUri_(clusterUri()) {
    if (adminUri_.empty()) {
        location_ = (dir_.path() / "research.sqlite").string();
        return;
    }
    std::random_device rd;
    // The name goes unquoted into SQL, where it can't begin with a digit, hence the letter. It
    // also serves as application_name, by which a test finds its own sessions in the cluster.
    schema_ = "t" + std::to_string(rd()) + std::to_string(rd());
    // Uses the plain address, as the schema that location_ points to is only now being made.
    PgConnection(adminUri_).exec("CREATE SCHEMA " + schema_);
    // Every connection of this test finds its tables in its own schema first.
    location_ = adminUri_ + (adminUri_.find('?') == std::string::npos ? "?" : "&") +
                "options=-csearch_path%3D" + schema_ + "&application_name=" + schema_;
}

TestDatabase::~TestDatabase() {
    // Without a schema the database is a file in dir_, which goes with that folder.
    if (schema_.empty()) return;
    try {
        PgConnection(adminUri_).exec("DROP SCHEMA " + schema_ + " CASCADE");
    } catch (const StoreError&) {
        // the cluster goes away with the test run anyway
    }
}

Settings testSettings() {
    Settings s;
    s.hashOps = crypto_pwhash_OPSLIMIT_MIN;
    s.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
    s.log = [](std::string_view) {};
    return s;
}

std::string randomKey() {
    static constexpr char kChars[] = "0123456789abcdef";
    std::random_device rd;
    std::string key;
    for (int i = 0; i < 32; ++i)
        key += kChars[rd() % 16];
    return key;
}

TestServer::TestServer(Settings settings, GameFlags flags, std::optional<fs::path> webRoot, bool console)
    : settings_(std::move(settings)), key_(randomKey()) {
    // The order matters: the game is added to an open store, the Api works on that store, and the
    // HTTP server works on the Api. From here on settings_ is used, since the parameter has been
    // moved from.
    db_ = Store::open(database_.location(), Store::Mode::CreateIfMissing);
    addGame(*db_, kGameId, key_, "test game", flags, false);
    api_ = std::make_unique<Api>(*db_, settings_);
    ListenOptions listen;
    listen.webRoot = std::move(webRoot);
    listen.console = console;
    http_ = std::make_unique<HttpServer>(*api_, settings_, listen);
}

TestServer::~TestServer() {
    // Taken down in reverse, so that nothing outlives what it works on. The store is closed before
    // database_ drops its schema or removes its file.
    http_.reset();
    api_.reset();
    db_.reset();
}

void TestServer::addUser(const std::string& name, const std::string& password,
                         const std::optional<std::string>& code) {
    // The full name is needed: inside this class a bare addUser would find the member itself.
    nimbrel::server::addUser(*db_, settings_, kGameId, name, password, code);
}

void TestServer::setFlags(const GameFlags& flags) {
    setGameStatus(*db_, kGameId, flags);
}

Client::Client(std::uint16_t port, std::int64_t id, std::string key, std::string platform)
    : gameId(id), key_(std::move(key)), platform_(std::move(platform)), http_("127.0.0.1", port) {
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);
    // After 30 seconds without an answer a call fails instead of hanging the test.
    http_.set_read_timeout(30, 0);
}

std::string Client::encryptParams(nlohmann::json params, bool isLogin) const {
    params["GameKey"] = key_;
    // Platform goes along with a login even when an ApiKey is still held from an earlier one.
    if (!apiKey || isLogin) params["Platform"] = platform_;
    return proto::Cipher::create(key_)->encrypt(params.dump());
}

Reply Client::call(const std::string& name, Verb verb, nlohmann::json params, bool isLogin) {
    return send(name, verb, encryptParams(std::move(params), isLogin), isLogin);
}

std::string Client::fields(const std::string& data, Verb verb, bool isLogin) const {
    // Values are form-encoded because a bare & or + in them would be read as part of the form. A
    // DELETE for game 18 by a logged-in client reads ID=18&Data=...&ApiKey=...&_method=DELETE.
    std::string text = "ID=" + std::to_string(gameId) + "&Data=" + proto::formEncoded(data);
    if (apiKey && !isLogin) text += "&ApiKey=" + proto::formEncoded(*apiKey);
    if (verb == Verb::Delete) text += "&_method=DELETE";
    return text;
}

Reply Client::send(const std::string& name, Verb verb, const std::string& data, bool isLogin) {
    return raw(name, verb, fields(data, verb, isLogin));
}

HttpRequest Client::request(const std::string& name, Verb verb, nlohmann::json params, bool isLogin) const {
    HttpRequest r;
    r.method = verb == Verb::Get ? "GET" : "POST";
    r.call = name;
    (verb == Verb::Get ? r.query : r.body) = fields(encryptParams(std::move(params), isLogin), verb, isLogin);
    if (verb != Verb::Get) r.contentType = "application/x-www-form-urlencoded";
    r.address = address;
    return r;
}

Reply Client::callOn(Api& api, const std::string& name, Verb verb, nlohmann::json params, bool isLogin) {
    // There is no HTTP status without HTTP, so httpStatus is a fixed 200 here; a refusal shows in
    // code, which comes from the envelope.
    Reply r = decode(200, api.handle(request(name, verb, std::move(params), isLogin)));
    if (isLogin && r.code == 200) {
        apiKey = r.text("ApiKey");
        universalId = r.text("UniversalID");
    }
    return r;
}

Reply Client::raw(const std::string& name, Verb verb, const std::string& fields,
                  const std::string& contentType) {
    const std::string path = "/lumora/TRUNK/api/" + name;
    const auto res =
        verb == Verb::Get ? http_.Get(path + "?" + fields) : http_.Post(path, fields, contentType);
    // Thrown only when no response came at all. One with an error status is decoded like the rest,
    // so tests can look at it.
    if (!res) throw std::runtime_error("no answer from the server: " + httplib::to_string(res.error()));
    return decode(res->status, res->body);
}

Reply Client::decode(int httpStatus, std::string body) const {
    Reply reply;
    reply.httpStatus = httpStatus;
    reply.body = std::move(body);
    // A body that is no envelope is not an error here: code stays 0 and the test still has the
    // status and the raw body. An envelope without data leaves result null, for which text() gives
    // an empty string.
    if (const auto envelope = proto::readEnvelope(reply.body)) {
        reply.code = envelope->httpCode;
        reply.error = envelope->error;
        if (envelope->data) {
            const auto plain = proto::Cipher::create(key_)->decrypt(*envelope->data);
            if (!plain) throw std::runtime_error("the result does not decrypt");
            reply.result = std::make_shared<pugi::xml_document>();
            if (!proto::parseXml(*plain, *reply.result)) throw std::runtime_error("the result is not XML");
        }
    }
    return reply;
}

Reply Client::logIn(const std::string& user, const std::string& password, bool isCode) {
    nlohmann::json params = {{"Username", user}, {isCode ? "UserCode" : "Password", password}};
    // Sends the UniversalID of an earlier login, if there was one, with the new login.
    if (universalId) params["UniversalID"] = *universalId;
    Reply r = call("login", Verb::Post, params, true);
    // After a refused login the client keeps the ApiKey and UniversalID it had.
    if (r.code == 200) {
        apiKey = r.text("ApiKey");
        universalId = r.text("UniversalID");
    }
    return r;
}

Reply Client::logInAnonymous(std::uint32_t id) {
    nlohmann::json params = {{"AnonymousUserID", id}};
    if (universalId) params["UniversalID"] = *universalId;
    Reply r = call("login", Verb::Post, params, true);
    if (r.code == 200) {
        apiKey = r.text("ApiKey");
        universalId = r.text("UniversalID");
    }
    return r;
}

}  // namespace testing_support

/*
 * Runs the client session against the real server code over loopback HTTP, with a database created
 * for each test. The RealServer fixture builds store, API and HTTP server in that order and takes
 * them down in reverse; session opens a client on it, and logIn and succeeds turn the callbacks
 * into plain return values by pumping the client's loop. The tests then compare what the client
 * reports with what the server stored, which count reads straight from the database. The last test
 * leaves the harness out and runs the shared session on an application's own frame loop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "SessionHarness.h"
#include "engine/app/Application.h"
#include "server/Admin.h"
#include "server/Api.h"
#include "server/HttpServer.h"
#include "server/Store.h"
#include "src/GameContext.h"
#include "src/Lumora/LM.h"
#include "src/Lumora/LMError.h"
#include "src/Lumora/LMSession.h"

namespace nimbrel {
namespace {

using namespace lumora_testing;
namespace srv = nimbrel::server;

// A research server on a loopback port with a fresh database: the test game (anonymous logging
// on) and the players "ann" (password and user code) and "bob".
struct RealServer : ::testing::Test {
    std::filesystem::path dir;
    srv::Settings settings;
    // api works on *db and http on *api, so each object must outlive the one declared after it.
    std::unique_ptr<srv::Store> db;
    std::unique_ptr<srv::Api> api;
    std::unique_ptr<srv::HttpServer> http;

    void SetUp() override {
        std::random_device rd;
        // Random digits in the folder name keep tests that run at the same time from opening each
        // other's database.
        dir = std::filesystem::temp_directory_path() /
              ("nimbrel-client-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        // The lowest cost limits libsodium accepts keep password hashing quick, since the users
        // are hashed anew for each test.
        settings.hashOps = crypto_pwhash_OPSLIMIT_MIN;
        settings.hashMemory = crypto_pwhash_MEMLIMIT_MIN;
        settings.log = [](std::string_view) {};
        db = srv::Store::open((dir / "research.sqlite").string(), srv::Store::Mode::CreateIfMissing);
        srv::GameFlags flags;
        flags.anonLoggingEnabled = true;
        srv::addGame(*db, kGameID, kKey, "nimbrel", flags, false);
        srv::addUser(*db, settings, kGameID, "ann", "pw-ann", std::string("CODE-ann"));
        srv::addUser(*db, settings, kGameID, "bob", "pw-bob", std::nullopt);
        api = std::make_unique<srv::Api>(*db, settings);
        http = std::make_unique<srv::HttpServer>(*api, settings, srv::ListenOptions{});
    }
    void TearDown() override {
        // The HTTP server goes first because it still uses the API, and the API before the store.
        // The folder is deleted only once the database has been let go.
        http.reset();
        api.reset();
        db.reset();
        std::error_code ec;
        // With an error code a folder that cannot be removed does not throw, so cleaning up cannot
        // fail a test.
        std::filesystem::remove_all(dir, ec);
    }
    std::string baseURL() const {
        // The port is asked from the running server, because the listen options above do not name
        // one.
        return "http://127.0.0.1:" + std::to_string(http->port()) + "/lumora/TRUNK/";
    }

    std::unique_ptr<SessionHarness> session() {
        auto h = std::make_unique<SessionHarness>();
        h->init(baseURL());
        return h;
    }
    static LMLogin logIn(SessionHarness& h, const std::string& user, const std::string& secret,
                         bool code = false) {
        std::optional<LMLogin> login;
        std::optional<LMErrorEvent> error;
        h.session->LogIn(
            user, secret, code, [&](const LMGameStatus&, const LMLogin& l) { login = l; },
            [&](const LMErrorEvent& e) { error = e; });
        // These are EXPECT and not ASSERT checks because an ASSERT can only be used in a function
        // returning void. After a failure the test goes on with a default LMLogin.
        EXPECT_TRUE(h.pumpUntil([&] { return login || error; }));
        EXPECT_FALSE(error) << (error ? error->toString() : "");
        return login.value_or(LMLogin());
    }
    // Runs one operation that reports plain success or failure; true on success.
    static bool succeeds(SessionHarness& h,
                         const std::function<void(LMSuccessCallback, LMFailureCallback)>& op,
                         LMErrorEvent* failure = nullptr) {
        // Empty means that no callback has come yet, which is different from false; waiting on the
        // value alone would mistake a pending call for a failed one.
        std::optional<bool> ok;
        op([&] { ok = true; },
           [&](const LMErrorEvent& e) {
               ok = false;
               if (failure) *failure = e;
           });
        // A timeout is recorded as a test failure here and also returns false, so a caller
        // expecting false still notices that no answer came.
        EXPECT_TRUE(h.pumpUntil([&] { return ok.has_value(); }));
        return ok.value_or(false);
    }
    std::int64_t count(const std::string& sql) {
        return db->read([&](srv::Connection& c) {
            auto& q = c.query(sql);
            q.step();
            // The value is copied out before the reset, which ends the statement's current row.
            const auto n = q.integer(0);
            q.reset();
            return n;
        });
    }
};

TEST_F(RealServer, LogInReadsStatusAndLoginAndLogOutEndsTheSession) {
    auto h = session();
    // Only the client's clock is shifted; the server keeps using the real time.
    h->utcSeconds =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - 500;
    std::optional<LMGameStatus> status;
    std::optional<LMLogin> login;
    h->session->LogIn("ann", "pw-ann", false, [&](const LMGameStatus& s, const LMLogin& l) {
        status = s;
        login = l;
    });
    ASSERT_TRUE(h->pumpUntil([&] { return login.has_value(); }));
    EXPECT_TRUE(status->IsLumoraEnabled());
    EXPECT_TRUE(status->IsGameLoggingEnabled());
    EXPECT_TRUE(status->IsAnonymousLoggingEnabled());
    EXPECT_EQ(login->ApiKey().size(), 64u);
    EXPECT_FALSE(login->UniversalID().empty());
    EXPECT_FALSE(login->IsContinued());
    EXPECT_TRUE(h->session->IsLoggedIn());
    EXPECT_FALSE(h->session->IsAnonymous());
    EXPECT_EQ(h->session->LastPassword(), "pw-ann");

    // The device clock runs 500 s behind the server's: records are stamped in server time.
    ASSERT_TRUE(succeeds(*h, [&](auto ok, auto fail) {
        h->session->LogData(h->utcSeconds, 1.5, 1, 7, std::nullopt, 10.0, 20.0, std::nullopt,
                            nlohmann::json{{"Tutorial", 0}}, std::nullopt, ok, fail);
    }));
    // No filter is needed, as the database is new and the call above logged its only event.
    const std::int64_t stamped = count("SELECT CAST(timestamp AS INTEGER) FROM events");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // If the server's time is 10000, the client passes 9500, and the stored value must lie between
    // 9995 and 10005. Without the correction it would be off by about 500.
    EXPECT_NEAR(static_cast<double>(stamped), static_cast<double>(now), 5.0);

    std::optional<LMGameStatus> again;
    h->session->GameStatus([&](const LMGameStatus& s) { again = s; });
    ASSERT_TRUE(h->pumpUntil([&] { return again.has_value(); }));
    EXPECT_TRUE(again->IsLumoraEnabled());

    // The success callback comes after the server's answer, so the session row can be checked
    // right away.
    ASSERT_TRUE(succeeds(*h, [&](auto ok, auto fail) { h->session->LogOut(ok, fail); }));
    EXPECT_FALSE(h->session->IsLoggedIn());
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE state='live'"), 0);
}

TEST_F(RealServer, UserCodesAnonymousLoginsAndRefusedPasswords) {
    auto h = session();
    // The final argument says that the secret is a user code and not a password.
    logIn(*h, "ann", "CODE-ann", true);
    EXPECT_TRUE(h->session->IsLoggedIn());

    LMErrorEvent failure;
    std::optional<LMErrorEvent> error;
    // The wrong password is tried on a session that is already logged in, so the refusal has to
    // hold even when an earlier login succeeded.
    h->session->LogIn("ann", "wrong", false, {}, [&](const LMErrorEvent& e) { error = e; });
    ASSERT_TRUE(h->pumpUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->type, LMErrorEvent::Type::ServerStatus);
    // Unlike a refusal made by the client, this error comes from the server: it has a status and a
    // response body.
    EXPECT_EQ(h->session->LastHTTPStatus(), 401);
    ASSERT_TRUE(error->responseBody);
    EXPECT_NE(error->responseBody->find("<Error>"), std::string::npos)
        << "the login dialog shows the server's text";
    // After a refused login the last password reads as empty and does not hold the wrong one.
    EXPECT_EQ(h->session->LastPassword(), "");

    auto anon = session();
    std::optional<LMLogin> login;
    anon->session->LogInAnonymous(123456, [&](const LMGameStatus&, const LMLogin& l) { login = l; });
    ASSERT_TRUE(anon->pumpUntil([&] { return login.has_value(); }));
    EXPECT_TRUE(anon->session->IsAnonymous());
    EXPECT_TRUE(succeeds(*anon, [&](auto ok, auto fail) {
        anon->session->LogData(1.0, 1.0, 1, 3, std::nullopt, 1.0, 2.0, std::nullopt, std::nullopt,
                               std::nullopt, ok, fail);
    })) << "anonymous logging is on for this game";
    // The score is turned down by the client itself, as the fixed refusal text shows; the
    // anonymous logging flag opens LogData only.
    EXPECT_FALSE(succeeds(
        *anon, [&](auto ok, auto fail) { anon->session->SubmitScore(5, std::nullopt, ok, fail); }, &failure));
    EXPECT_EQ(failure.text, LMError::MSG_AnonymNotAllowed);
}

TEST_F(RealServer, ScoresComeBackRankedWithTheirContext) {
    auto bob = session();
    logIn(*bob, "bob", "pw-bob");
    // Bob's score goes in first, so the list already has an entry when Ann asks, and her rank of 0
    // means that she has no score, not that the list is empty.
    ASSERT_TRUE(
        succeeds(*bob, [&](auto ok, auto fail) { bob->session->SubmitScore(900, std::nullopt, ok, fail); }));
    auto ann = session();
    logIn(*ann, "ann", "pw-ann");

    std::optional<LMXmlElement> list;
    ann->session->GetScoreList(7, 1, std::nullopt, [&](const LMXmlElement& e) { list = e; });
    ASSERT_TRUE(ann->pumpUntil([&] { return list.has_value(); }));
    EXPECT_EQ(list->element().child("Rank").text().as_int(), 0) << "no score yet";

    ASSERT_TRUE(succeeds(
        *ann, [&](auto ok, auto fail) { ann->session->SubmitScore(1200.5, std::nullopt, ok, fail); }));
    // Without this reset the wait below would end at once on the old list and the test would read
    // rank 0 again.
    list.reset();
    ann->session->GetScoreList(7, 1, std::nullopt, [&](const LMXmlElement& e) { list = e; });
    ASSERT_TRUE(ann->pumpUntil([&] { return list.has_value(); }));
    const pugi::xml_node root = list->element();
    EXPECT_EQ(root.child("Rank").text().as_int(), 1);
    std::vector<double> top;
    for (pugi::xml_node e : root.child("Highscores").children("Highscore"))
        top.push_back(e.child("Score").text().as_double());
    // The highest score comes first although it was sent last, and the fraction in 1200.5 must
    // survive the way to the server and back.
    EXPECT_EQ(top, (std::vector<double>{1200.5, 900}));
    EXPECT_EQ(root.child("ContextScores").child("ContextScore").child("Score").text().as_double(), 1200.5)
        << "at rank 1 the player's own score comes first";
}

TEST_F(RealServer, GameDataIsStoredFetchedAndDeleted) {
    auto h = session();
    logIn(*h, "ann", "pw-ann");
    // The text is form encoded: the plus sign stands for a space, so hat must come back as "red
    // cap".
    LMVariables values("coins=12&hat=red+cap");
    ASSERT_TRUE(succeeds(*h, [&](auto ok, auto fail) { h->session->Store(values, ok, fail); }));

    const auto fetch = [&] {
        std::optional<LMVariables> got;
        // The third name was not stored. It has to be absent from the answer, which Has can tell
        // apart from a stored empty value.
        h->session->Fetch(LMVariables::FromStringArray({"coins", "hat", "never"}),
                          [&](const LMVariables& v) { got = v; });
        EXPECT_TRUE(h->pumpUntil([&] { return got.has_value(); }));
        return got.value_or(LMVariables());
    };
    const LMVariables first = fetch();
    EXPECT_EQ(first.Get("coins"), "12");
    EXPECT_EQ(first.Get("hat"), "red cap");
    EXPECT_FALSE(first.Has("never"));

    ASSERT_TRUE(succeeds(*h, [&](auto ok, auto fail) {
        // Deleting takes names without values. The second fetch must still find coins, so that a
        // delete wiping the player's whole data would be noticed.
        h->session->Delete(LMVariables::FromStringArray({"hat"}), ok, fail);
    }));
    const LMVariables second = fetch();
    EXPECT_EQ(second.Get("coins"), "12");
    EXPECT_FALSE(second.Has("hat"));
}

TEST_F(RealServer, SurveysAreDeliveredAndAnswered) {
    // The survey is added while the server is already running, so it has to be picked up without a
    // restart.
    srv::addSurvey(*db, kGameID,
                   "<Survey Tag='intro'><Questions>"
                   "<Question ID='q1' Type='SingleChoice'><Prompt>Fun?</Prompt>"
                   "<Options><Option ID='1'>Yes</Option><Option ID='2'>No</Option></Options></Question>"
                   "<Question ID='q2' Type='Slider' CanClose='0'><Prompt>Hard?</Prompt><MinValue>1</MinValue>"
                   "<MaxValue>5</MaxValue><MinValueText>Easy</MinValueText><MaxValueText>Hard</MaxValueText>"
                   "</Question></Questions></Survey>",
                   "");
    auto h = session();
    logIn(*h, "ann", "pw-ann");
    std::optional<LMXmlElement> survey;
    h->session->GetSurvey("intro", [&](const LMXmlElement& e) { survey = e; });
    ASSERT_TRUE(h->pumpUntil([&] { return survey.has_value(); }));
    const pugi::xml_node root = survey->element();
    // The answers are sent back under this instance id, which the server hands out with the
    // survey, and not under the SurveyID.
    const int instance = root.child("SurveyInstanceID").text().as_int();
    EXPECT_GT(instance, 0);
    EXPECT_GT(root.child("SurveyID").text().as_int(), 0);
    std::vector<std::string> types;
    for (pugi::xml_node q : root.child("Questions").children())
        types.push_back(q.attribute("Type").value());
    // The exact comparison covers the number, order and types of the questions in the delivered
    // document.
    EXPECT_EQ(types, (std::vector<std::string>{"SingleChoice", "Slider"}));

    // The nested braces make an array holding one object with three fields. Only q1 is answered;
    // the server must accept the set although q2 is left out.
    const nlohmann::json answers =
        nlohmann::json::array({{{"QuestionID", "q1"}, {"Answer", 1}, {"Skip", 0}}});
    ASSERT_TRUE(
        succeeds(*h, [&](auto ok, auto fail) { h->session->SubmitAnswers(instance, answers, ok, fail); }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM survey_answers WHERE question_id='q1'"), 1);
}

TEST_F(RealServer, ASecondLoginElsewhereTurnsTheFirstSessionsRequestsInto403) {
    auto first = session();
    logIn(*first, "ann", "pw-ann");
    std::vector<int> hookStatuses;
    // The status is read inside the hook and not afterwards, which shows that LastHTTPStatus is
    // already up to date when the hook runs.
    first->session->SetDialogCallbacks(
        {}, [&](const LMErrorEvent&) { hookStatuses.push_back(first->session->LastHTTPStatus()); });
    auto second = session();
    // This login for the same player ends the first client's hold on the session, but the first
    // client only learns of it with its next request.
    logIn(*second, "ann", "pw-ann");

    LMErrorEvent failure;
    EXPECT_FALSE(succeeds(
        *first, [&](auto ok, auto fail) { first->session->SubmitScore(10, std::nullopt, ok, fail); },
        &failure));
    EXPECT_EQ(failure.type, LMErrorEvent::Type::ServerStatus);
    EXPECT_EQ(first->session->LastHTTPStatus(), 403);
    // Exactly one entry means that the hook ran once for the failed request and that the logins
    // before it did not trigger it.
    EXPECT_EQ(hookStatuses, (std::vector<int>{403}));
    EXPECT_TRUE(first->session->HasQueuedRequests()) << "the failed request waits for Try Again or a login";
    EXPECT_TRUE(succeeds(
        *second, [&](auto ok, auto fail) { second->session->SubmitScore(10, std::nullopt, ok, fail); }));

    // Logging in again drops the stalled request; the held identity continues the live session.
    const LMLogin back = logIn(*first, "ann", "pw-ann");
    EXPECT_FALSE(first->session->HasQueuedRequests());
    EXPECT_TRUE(back.IsContinued());
    // A new score checks that the client is really usable again and not just rid of its stalled
    // request.
    EXPECT_TRUE(succeeds(
        *first, [&](auto ok, auto fail) { first->session->SubmitScore(11, std::nullopt, ok, fail); }));
}

TEST_F(RealServer, TheSessionSingletonRunsOnTheApplicationsLoop) {
    // The headless platform and null renderer let the loop run without a window, so the test needs
    // no display.
    engine::Application app(
        std::make_unique<engine::HeadlessPlatform>(std::make_unique<engine::NullRenderer>()), 1,
        1'700'000'000.0);
    GameContext context(app);
    const GameContext::Scope current(context);
    // The session is attached to the application before it is first fetched, since it depends on
    // that loop to make progress.
    LMSession::Attach(app, 5000);
    ILMSession& session = LMSession::GetSessionObject();
    // Two fetches must give the same object, otherwise a login made through one reference would be
    // missing from another.
    EXPECT_EQ(&session, &LMSession::GetSessionObject());
    ASSERT_TRUE(session.Initialize(kGameID, kKey, std::string(LM::Platform_Android), baseURL()));
    std::optional<LMLogin> login;
    session.LogIn("bob", "pw-bob", false, [&](const LMGameStatus&, const LMLogin& l) { login = l; });
    // One deadline covers both the login and the logout, and the steady clock keeps it unaffected
    // by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!login && std::chrono::steady_clock::now() < deadline) {
        // Requests move on only when a frame is stepped. The short sleep leaves the server's side
        // time to work instead of spinning.
        app.stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(login);
    EXPECT_TRUE(session.IsLoggedIn());
    bool loggedOut = false;
    session.LogOut([&] { loggedOut = true; });
    while (!loggedOut) {
        // The check sits inside the loop, so a logout that is not answered ends the test instead
        // of hanging it.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        app.stepFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE state='live'"), 0);
    // The singleton outlives this server: let it go of its kept-alive connection.
    EXPECT_TRUE(LMSession::CloseIdleConnections());
}

}  // namespace
}  // namespace nimbrel

/*
 * Pins down the order in which the session sends its requests and what a failure does to those
 * still waiting. Requests go out one at a time; a failed one stays at the head and holds back the
 * rest until a new submission or a retry starts it again. A login instead drops the stalled score
 * and goes first. The tests compare two views of the same run, the calls the server saw and the
 * callbacks the caller heard, while the dialog hooks give a third, session-wide record of
 * outcomes.
 */
#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace nimbrel {
namespace {

using namespace lumora_testing;

struct RequestQueue : ::testing::Test {
    ScriptedResearchServer server;
    SessionHarness h;
    LumoraSessionImpl& s = *h.session;
    std::vector<std::string> hooks;

    void SetUp() override {
        h.init(server.baseURL());
        // These hooks belong to the session and run in addition to the callbacks passed with a
        // request.
        s.SetDialogCallbacks([&] { hooks.push_back("success"); },
                             [&](const LMErrorEvent& e) { hooks.push_back("failure " + e.kind); });
        bool done = false;
        s.LogIn("ann", "pw", false, [&](const LMGameStatus&, const LMLogin&) { done = true; });
        EXPECT_TRUE(h.pumpUntil([&] { return done; }));
        // Drops whatever the login reported, so a test sees only the outcomes of its own requests.
        hooks.clear();
    }
    // Lists the calls in arrival order. A score is appended as JSON text, so 1 sent as a double
    // reads "game_highscore:1.0", while a login has no Score and stays bare.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const auto& r : server.sent())
            out.push_back(r.call + (r.params.contains("Score") ? ":" + r.params["Score"].dump() : ""));
        return out;
    }
    // Submits a score whose callbacks append to `log`.
    void score(double value, std::vector<std::string>& log) {
        // The name is copied into the callbacks but log is held by reference. They run later,
        // during pumping, so log must outlive the request.
        const std::string name = std::to_string(static_cast<int>(value));
        s.SubmitScore(
            value, std::nullopt, [&log, name] { log.push_back("ok " + name); },
            [&log, name](const LMErrorEvent& e) { log.push_back("fail " + name + " " + e.kind); });
    }
};

TEST_F(RequestQueue, OneRequestInFlightInSubmissionOrder) {
    server.override = [](const SentRequest& r) -> std::optional<Reply> {
        Reply slow = Reply::with(200, envelope(200));
        // Only score 1 is slow. If requests overlapped, 2 and 3 would be answered before it and
        // the order in log would change.
        slow.delayMs = r.params.value("Score", 0.0) == 1.0 ? 150 : 0;
        return slow;
    };
    std::vector<std::string> log;
    score(1, log);
    score(2, log);
    score(3, log);
    EXPECT_TRUE(s.HasQueuedRequests());
    EXPECT_FALSE(s.RetryQueuedRequest()) << "nothing starts while a request is in flight";
    std::size_t mostInFlight = 0;
    ASSERT_TRUE(h.pumpUntil([&] {
        // Sampled on each check of the condition, so the peak is caught while requests run and not
        // only at the end.
        mostInFlight = std::max(mostInFlight, h.http->activeTransfers());
        // While the slow first request runs, the others stay home.
        if (log.empty()) {
            // Two means the login and score 1.
            EXPECT_LE(server.sent().size(), 2u);
        }
        return log.size() == 3;
    }));
    EXPECT_EQ(mostInFlight, 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"ok 1", "ok 2", "ok 3"}));
    EXPECT_EQ(calls(), (std::vector<std::string>{"login", "game_highscore:1.0", "game_highscore:2.0",
                                                 "game_highscore:3.0"}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"success", "success", "success"}));
    EXPECT_FALSE(s.HasQueuedRequests());
}

TEST_F(RequestQueue, AFailureStallsTheQueueUntilANewSubmissionResendsItFirst) {
    bool down = true;
    server.override = [&](const SentRequest& r) -> std::optional<Reply> {
        // Only score 1 is refused. Score 2 would succeed if it were sent, so its silence below
        // shows that the queue is held and not that the server is down.
        if (down && r.params.value("Score", 0.0) == 1.0) return Reply::with(503, "down");
        return std::nullopt;
    };
    std::vector<std::string> log;
    score(1, log);
    score(2, log);
    ASSERT_TRUE(h.pumpUntil([&] { return !log.empty(); }));
    // Leaves time for an unwanted automatic retry, or for score 2 slipping past the failed head.
    h.pumpFor(100);
    // The session uses this kind for a plain HTTP error such as 503 as well as for real redirects.
    EXPECT_EQ(log, (std::vector<std::string>{"fail 1 Redirection Fix"}));
    EXPECT_EQ(hooks, (std::vector<std::string>{"failure Redirection Fix"}));
    EXPECT_EQ(calls().size(), 2u) << "the queue waits with the failed request at its head";
    EXPECT_TRUE(s.HasQueuedRequests());
    EXPECT_EQ(s.LastHTTPStatus(), 503);

    down = false;
    // Submitting score 3 restarts the queue from its head. Score 1 kept its callbacks, so it
    // reports "ok 1" after its earlier failure, and then 2 and 3 follow.
    score(3, log);
    ASSERT_TRUE(h.pumpUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (std::vector<std::string>{"fail 1 Redirection Fix", "ok 1", "ok 2", "ok 3"}));
    EXPECT_EQ(calls(), (std::vector<std::string>{"login", "game_highscore:1.0", "game_highscore:1.0",
                                                 "game_highscore:2.0", "game_highscore:3.0"}));
}

TEST_F(RequestQueue, RetryStartsTheHeadWithReplacedCallbacks) {
    bool down = true;
    server.override = [&](const SentRequest&) -> std::optional<Reply> {
        if (down) return Reply::with(500, "down");
        return std::nullopt;
    };
    std::vector<std::string> log;
    score(1, log);
    ASSERT_TRUE(h.pumpUntil([&] { return !log.empty(); }));

    // Retried while still down: the new failure callback replaces the old one.
    std::vector<std::string> retries;
    // True means that the head was started. From here on its outcome goes to these callbacks, and
    // the ones from score() are not called again.
    ASSERT_TRUE(s.RetryQueuedRequest([&] { retries.push_back("ok"); },
                                     [&](const LMErrorEvent&) { retries.push_back("fail"); }));
    EXPECT_FALSE(s.RetryQueuedRequest()) << "in flight";
    ASSERT_TRUE(h.pumpUntil([&] { return !retries.empty(); }));
    down = false;
    ASSERT_TRUE(s.RetryQueuedRequest([&] { retries.push_back("ok"); }));
    ASSERT_TRUE(h.pumpUntil([&] { return retries.size() == 2; }));
    EXPECT_EQ(retries, (std::vector<std::string>{"fail", "ok"}));
    EXPECT_EQ(log, (std::vector<std::string>{"fail 1 Redirection Fix"}))
        << "the replaced callbacks stay silent";
    EXPECT_FALSE(s.HasQueuedRequests());
    EXPECT_FALSE(s.RetryQueuedRequest()) << "nothing left to start";
}

// Scores are given up at a login, unlike game_log records, which are kept for the player who made
// them.
TEST_F(RequestQueue, ALoginDiscardsAStalledRequestAndGoesFirst) {
    server.override = [&](const SentRequest& r) -> std::optional<Reply> {
        if (r.call == "game_highscore") return Reply::with(500, "down");
        return std::nullopt;
    };
    std::vector<std::string> log;
    score(1, log);
    ASSERT_TRUE(h.pumpUntil([&] { return !log.empty(); }));
    ASSERT_TRUE(s.HasQueuedRequests());
    bool loggedIn = false;
    s.LogIn("ann", "pw", false, [&](const LMGameStatus&, const LMLogin&) { loggedIn = true; });
    ASSERT_TRUE(h.pumpUntil([&] { return loggedIn; }));
    // Gives a discarded score time to reappear. The call list must still show it once, between the
    // two logins.
    h.pumpFor(50);
    EXPECT_EQ(calls(), (std::vector<std::string>{"login", "game_highscore:1.0", "login"}));
    EXPECT_FALSE(s.HasQueuedRequests());
}

TEST_F(RequestQueue, ARequestInFlightWhenALoginIsQueuedCannotStallTheLogin) {
    server.override = [&](const SentRequest& r) -> std::optional<Reply> {
        if (r.call != "game_highscore") return std::nullopt;
        Reply slowFailure = Reply::with(500, "down");
        slowFailure.delayMs = 100;
        return slowFailure;
    };
    std::vector<std::string> log;
    score(1, log);
    // Waits until the server has the score, so the login is queued while the answer is still 100
    // ms away. A score not yet sent would test the stalled case again.
    ASSERT_TRUE(h.pumpUntil([&] { return server.sent().size() == 2; }));
    bool loggedIn = false;
    s.LogIn("ann", "pw", false, [&](const LMGameStatus&, const LMLogin&) { loggedIn = true; });
    ASSERT_TRUE(h.pumpUntil([&] { return loggedIn; }));
    EXPECT_EQ(log, (std::vector<std::string>{"fail 1 Redirection Fix"})) << "the failure is still reported";
    EXPECT_EQ(calls(), (std::vector<std::string>{"login", "game_highscore:1.0", "login"}));
    EXPECT_FALSE(s.HasQueuedRequests());
}

TEST_F(RequestQueue, CallbacksMaySubmitMoreRequests) {
    std::vector<std::string> log;
    s.SubmitScore(1, std::nullopt, [&] {
        log.push_back("ok 1");
        score(2, log);
    });
    score(3, log);
    ASSERT_TRUE(h.pumpUntil([&] { return log.size() == 3; }));
    // Score 2 is submitted from inside the callback of score 1, when 3 is already waiting, so it
    // joins the back of the queue and finishes last.
    EXPECT_EQ(log, (std::vector<std::string>{"ok 1", "ok 3", "ok 2"}));
}

TEST_F(RequestQueue, AFailedLoginClearsLastPassword) {
    server.override = [&](const SentRequest& r) -> std::optional<Reply> {
        if (r.call == "login")
            return Reply::with(200, envelope(401, std::nullopt, std::string("Wrong password.")));
        return std::nullopt;
    };
    std::optional<LMErrorEvent> error;
    s.LogIn("ann", "typo", false, {}, [&](const LMErrorEvent& e) { error = e; });
    // The password is stored when the login is made, before an answer arrives. The refusal then
    // clears it but leaves the user name.
    EXPECT_EQ(s.LastPassword(), "typo");
    ASSERT_TRUE(h.pumpUntil([&] { return error.has_value(); }));
    EXPECT_EQ(s.LastPassword(), "");
    EXPECT_EQ(s.LastUserName(), "ann");
    EXPECT_TRUE(s.IsLoggedIn()) << "the earlier login record stays in place";
    EXPECT_EQ(error->type, LMErrorEvent::Type::ServerStatus);
    EXPECT_EQ(s.LastHTTPStatus(), 401);
}

}  // namespace
}  // namespace nimbrel

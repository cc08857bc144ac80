/*
 * Checks which session calls are turned away on the client, and how. Before Initialize the
 * operations throw; afterwards a call that the login state or the server's flags do not permit
 * reports a refusal through its failure callback without sending anything. The operations table
 * gives each call the same shape, so the tests can loop over it or pick an entry by name. The
 * Refusals fixture logs in with chosen flags through logIn, and refusalOf then tells a refused
 * call from one that reached the scripted server.
 */
#include <gtest/gtest.h>

#include "SessionHarness.h"
#include "src/Lumora/LMError.h"

namespace nimbrel {
namespace {

using namespace lumora_testing;

// Every operation, called with a failure callback that records the refusal text.
using Operation = std::function<void(LumoraSessionImpl&, LMFailureCallback)>;
// The table is built once and handed out by reference. The arguments are just plausible enough to
// get past the checks; the success callback is left empty because the callers only look at the
// failure side.
const std::vector<std::pair<std::string, Operation>>& operations() {
    static const std::vector<std::pair<std::string, Operation>> ops = {
        {"LogIn", [](LumoraSessionImpl& s, LMFailureCallback f) { s.LogIn("a", "b", false, {}, f); }},
        {"LogInAnonymous", [](LumoraSessionImpl& s, LMFailureCallback f) { s.LogInAnonymous(1, {}, f); }},
        {"Fetch", [](LumoraSessionImpl& s, LMFailureCallback f) { s.Fetch(LMVariables(), {}, f); }},
        {"Store", [](LumoraSessionImpl& s, LMFailureCallback f) { s.Store(LMVariables(), {}, f); }},
        {"Delete", [](LumoraSessionImpl& s, LMFailureCallback f) { s.Delete(LMVariables(), {}, f); }},
        {"SubmitScore",
         [](LumoraSessionImpl& s, LMFailureCallback f) { s.SubmitScore(1, std::nullopt, {}, f); }},
        {"GetScoreList",
         [](LumoraSessionImpl& s, LMFailureCallback f) { s.GetScoreList(0, 1, std::nullopt, {}, f); }},
        {"LogData",
         [](LumoraSessionImpl& s, LMFailureCallback f) {
             s.LogData(1, 1, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt, {}, f);
         }},
        {"GetSurvey", [](LumoraSessionImpl& s, LMFailureCallback f) { s.GetSurvey("t", {}, f); }},
        {"SubmitAnswers", [](LumoraSessionImpl& s,
                             LMFailureCallback f) { s.SubmitAnswers(1, nlohmann::json::array(), {}, f); }},
        {"GameStatus", [](LumoraSessionImpl& s, LMFailureCallback f) { s.GameStatus({}, f); }},
    };
    return ops;
}

TEST(Preconditions, EveryOperationThrowsBeforeInitialize) {
    SessionHarness h;
    for (const auto& [name, op] : operations()) {
        try {
            // The failure callback is empty on purpose: at this stage the error has to arrive as
            // an exception and not through a callback.
            op(*h.session, {});
            ADD_FAILURE() << name << " did not throw";
        } catch (const LMError& e) {
            EXPECT_EQ(e.what(), LMError::MSG_NotInitialized) << name;
        }
    }
    EXPECT_NO_THROW(h.session->LogOut()) << "LogOut runs no check";
    // These getters do not throw before Initialize; they return the error text in place of the
    // value.
    EXPECT_EQ(h.session->Platform(), "LM \u00B7 Error: Lumora session object not initialized!");
    EXPECT_EQ(h.session->PrivateKey(), "LM \u00B7 Error: Lumora session object not initialized!");
}

TEST(Preconditions, OnlyTheFirstInitializeCounts) {
    SessionHarness h;
    EXPECT_FALSE(h.session->Initialize(5, "too short", "Web")) << "an unusable key is refused";
    // The refused Initialize left the session uninitialized, so calls still throw and a later
    // Initialize with a usable key can succeed.
    EXPECT_THROW(h.session->GameStatus(), LMError);
    EXPECT_TRUE(
        h.session->Initialize(kGameID, kKey, "Android", std::string("http://127.0.0.1:9/lumora/TRUNK/")));
    // A second Initialize also returns true, but its arguments are dropped: the getters below
    // still show the game id, key, platform and address of the first. A true result therefore does
    // not mean that the values passed were taken.
    EXPECT_TRUE(
        h.session->Initialize(99, "fedcba9876543210fedcba9876543210", "Web", std::string("http://x/")));
    EXPECT_EQ(h.session->GameID(), kGameID);
    EXPECT_EQ(h.session->PrivateKey(), kKey);
    EXPECT_EQ(h.session->Platform(), "Android");
    EXPECT_EQ(h.session->LumoraURL(), "http://127.0.0.1:9/lumora/TRUNK/");
    EXPECT_EQ(h.session->LumoraAPIURL(), "http://127.0.0.1:9/lumora/TRUNK/api/");

    // The addresses have defaults that can be read without any Initialize, and the API address is
    // the base address with api/ appended.
    SessionHarness defaults;
    EXPECT_EQ(defaults.session->LumoraURL(), "http://127.0.0.1/lumora/TRUNK/");
    EXPECT_EQ(defaults.session->LumoraAPIURL(), "http://127.0.0.1/lumora/TRUNK/api/");
}

// The order of the members matters: s is bound to the session inside h, so h must come first, and
// the server is declared before both so that it is destroyed last.
struct Refusals : ::testing::Test {
    ScriptedResearchServer server;
    SessionHarness h;
    LumoraSessionImpl& s = *h.session;
    int hookCalls = 0;

    void SetUp() override {
        h.init(server.baseURL());
        // Both dialog hooks feed one counter, so refusalOf can show with a single check that
        // neither of them ran.
        s.SetDialogCallbacks([&] { ++hookCalls; }, [&](const LMErrorEvent&) { ++hookCalls; });
    }
    void logIn(bool anonymous, bool gameLogging, bool anonymousLogging, bool lumoraEnabled = true) {
        // Only the login call gets the made-up answer with the chosen flags; for other calls the
        // empty result leaves the reply to the server's normal script. The flags are captured by
        // value because the function outlives this statement.
        server.override = [=](const SentRequest& r) -> std::optional<Reply> {
            if (r.call != "login") return std::nullopt;
            return Reply::with(200, envelope(200, loginResult("k-1", "u", 0, false, gameLogging,
                                                              anonymousLogging, lumoraEnabled)));
        };
        bool done = false;
        const auto ok = [&](const LMGameStatus&, const LMLogin&) { done = true; };
        if (anonymous)
            s.LogInAnonymous(7, ok);
        else
            s.LogIn("ann", "pw", false, ok);
        ASSERT_TRUE(h.pumpUntil([&] { return done; }));
        // The special login answer is removed and the counter cleared, so that what the login
        // itself triggered is not charged to the operation under test.
        server.override = {};
        hookCalls = 0;
    }
    // The refusal text an operation reports, or "" when it was accepted (and sent).
    std::string refusalOf(const Operation& op) {
        // The count is taken before the call, so an accepted operation can be recognized by a
        // newly sent request even when the server has already seen others.
        const std::size_t before = server.sent().size();
        hookCalls = 0;
        std::string text;
        int calls = 0;
        op(s, [&](const LMErrorEvent& e) {
            ++calls;
            EXPECT_EQ(e.type, LMErrorEvent::Type::Refusal);
            EXPECT_FALSE(e.responseBody) << "nothing was sent";
            text = e.text;
        });
        // Nothing has been pumped yet, so a refusal must have been reported before the operation
        // returned. No callback by now means that the call was accepted, and the wait lets its
        // transfer finish before the next operation starts.
        if (calls == 0) {
            EXPECT_TRUE(
                h.pumpUntil([&] { return server.sent().size() > before && h.http->activeTransfers() == 0; }));
            return "";
        }
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(s.HasQueuedRequests());
        EXPECT_EQ(hookCalls, 0) << "refusals never reach the dialogs' hooks";
        EXPECT_EQ(h.lines.back(), text) << "a refusal is written as a diagnostic line";
        return text;
    }
    Operation named(const std::string& name) {
        for (const auto& [n, op] : operations())
            if (n == name) return op;
        // An unknown name is a mistake in the test itself, so it stops the test instead of passing
        // as an operation without a refusal.
        throw std::logic_error(name);
    }
};

TEST_F(Refusals, RegisteredOnlyOperationsWhileLoggedOutOrAnonymous) {
    const std::vector<std::string> registeredOnly = {
        "Fetch", "Store", "Delete", "SubmitScore", "GetScoreList", "GetSurvey", "SubmitAnswers"};
    for (const auto& name : registeredOnly)
        EXPECT_EQ(refusalOf(named(name)), LMError::MSG_NotLoggedIn) << name;
    logIn(true, true, true);
    for (const auto& name : registeredOnly)
        EXPECT_EQ(refusalOf(named(name)), LMError::MSG_AnonymNotAllowed) << name;
    logIn(false, true, true);
    for (const auto& name : registeredOnly)
        EXPECT_EQ(refusalOf(named(name)), "") << name;
    // The two logins and the seven accepted operations make 9 requests; the 14 refused calls
    // before them added none.
    EXPECT_EQ(server.sent().size(), 2 + registeredOnly.size());
}

TEST_F(Refusals, LogDataNeedsLoggingForTheKindOfLogin) {
    EXPECT_EQ(refusalOf(named("LogData")), LMError::MSG_NotLoggedIn);
    struct Case {
        bool anonymous, gameLogging, anonymousLogging;
        std::string_view refusal;
    };
    // A registered player needs only the game flag, an anonymous one needs both. The last case has
    // the game flag off for an anonymous player and expects the game's refusal. The anonymous flag
    // alone does not help a registered player, as the second case shows.
    const std::vector<Case> cases = {
        {false, true, false, ""},
        {false, false, true, LMError::MSG_GameLoggingDisabled},
        {true, true, true, ""},
        {true, true, false, LMError::MSG_AnonymLoggingDisabled},
        {true, false, true, LMError::MSG_GameLoggingDisabled},
    };
    for (const Case& c : cases) {
        // Each case logs in again over the previous login without a logout, so the flags of the
        // newest answer must replace the older ones.
        logIn(c.anonymous, c.gameLogging, c.anonymousLogging);
        EXPECT_EQ(refusalOf(named("LogData")), c.refusal)
            << c.anonymous << c.gameLogging << c.anonymousLogging;
    }
}

TEST_F(Refusals, ADisabledServerRefusesEverythingButLogOutForTheRestOfTheRun) {
    // The login still reports success although the server says it is disabled; the refusals begin
    // with the next call, and new logins are among them.
    logIn(false, true, true, false);
    for (const auto& [name, op] : operations()) {
        // refusalOf would take the silent failure callback for an accepted call and wait for a
        // request that is not sent, so this one is checked separately below.
        if (name == "GameStatus") continue;
        EXPECT_EQ(refusalOf(op), LMError::MSG_LumoraDisabled) << name;
    }
    // The status call gives its check no callback: the refusal is only a diagnostic line.
    bool failed = false;
    s.GameStatus({}, [&](const LMErrorEvent&) { failed = true; });
    EXPECT_FALSE(failed);
    EXPECT_EQ(h.lines.back(), LMError::MSG_LumoraDisabled);
    const std::size_t sent = server.sent().size();
    s.LogOut();
    // Exactly one more request shows that LogOut still reaches the server, and that the refused
    // status call above sent nothing.
    ASSERT_TRUE(
        h.pumpUntil([&] { return server.sent().size() == sent + 1 && h.http->activeTransfers() == 0; }));
    EXPECT_EQ(server.sent().back().fields.at("_method"), "DELETE");
}

TEST_F(Refusals, ReservedGameDataNamesThrowWhenTheyHoldAValue) {
    logIn(false, true, true);
    for (const char* reserved : {"index", "format"}) {
        LMVariables withValue;
        // An ordinary name goes in first, so the check has to look through the whole set and not
        // only at a single entry.
        withValue.Set("coins", "1");
        withValue.Set(reserved, "x");
        try {
            s.Store(withValue);
            ADD_FAILURE() << reserved;
        } catch (const LMError& e) {
            EXPECT_EQ(e.what(), LMError::MSG_GDInvalidArgs);
        }
        EXPECT_THROW(s.Fetch(withValue), LMError);
        EXPECT_THROW(s.Delete(withValue), LMError);
        EXPECT_EQ(refusalOf([&](LumoraSessionImpl& session, LMFailureCallback f) {
                      session.Fetch(LMVariables::FromStringArray({reserved}), {}, f);
                  }),
                  "")
            << "a reserved name without a value passes";
    }
    // A refused call is refused before the reserved words are looked at.
    s.LogOut();
    LMVariables withValue;
    withValue.Set("index", "1");
    EXPECT_EQ(
        refusalOf([&](LumoraSessionImpl& session, LMFailureCallback f) { session.Store(withValue, {}, f); }),
        LMError::MSG_NotLoggedIn);
}

}  // namespace
}  // namespace nimbrel

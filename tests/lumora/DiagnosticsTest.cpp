/*
 * Drives one session through logins, score lists, a score and a logout against a scripted server,
 * then searches the collected diagnostic lines for values that must not appear in them. The
 * server's override gives each score list request a different outcome, so the success, status, XML
 * and timeout lines are all produced in one run. The prefix checks at the end prove that those
 * lines were written, without which the search for secrets could pass on an empty list.
 */
#include <gtest/gtest.h>

#include "SessionHarness.h"
#include "src/Lumora/LMCrypto.h"

namespace nimbrel {
namespace {

using namespace lumora_testing;

bool startsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(Diagnostics, LinesNameTheCallAndNeverHoldASecret) {
    const std::string apiKey = "ApiKey-SECRET-5e3a";
    const std::string password = "Pass-SECRET-91c2";
    const std::string userCode = "Code-SECRET-77d0";
    const std::string payload = "Payload-SECRET-4b1f";
    ScriptedResearchServer server(apiKey);
    int scoreLists = 0;
    server.override = [&](const SentRequest& r) -> std::optional<Reply> {
        if (r.call == "game_highscore" && r.httpMethod == "GET") {
            // The reply depends on how many score lists were asked for before: a good one, a
            // refusal, a body that is not XML, then silence until the timeout.
            switch (scoreLists++) {
                case 0:
                    return Reply::with(200, envelope(200, "<result><Rank>" + payload + "</Rank></result>"));
                case 1:
                    // The transport status is 200 and only the envelope carries the 403, so the
                    // error has to come from reading the body.
                    return Reply::with(200, envelope(403, std::nullopt, std::string("Logged in elsewhere.")));
                case 2:
                    // The payload is encrypted like a real answer, so the client holds it in plain
                    // text when the parsing fails and could quote it in the error line.
                    return Reply::with(200, "<response><http_code>200</http_code><Data>" +
                                                serverCipher().Encrypt(payload + " is not XML") +
                                                "</Data></response>");
                default:
                    return Reply::never();
            }
        }
        return std::nullopt;
    };
    SessionHarness h(300);
    h.init(server.baseURL());
    LumoraSessionImpl& s = *h.session;

    int answers = 0;
    const auto count = [&](auto&&...) { ++answers; };
    s.LogIn("ann", password, false, count, count);
    ASSERT_TRUE(h.pumpUntil([&] { return answers == 1; }));
    s.LogIn("ann", userCode, true, count, count);
    ASSERT_TRUE(h.pumpUntil([&] { return answers == 2; }));
    for (int i = 0; i < 4; ++i) {
        bool failed = false;
        const int before = answers;
        s.GetScoreList(0, 1, std::nullopt, count, [&](const LMErrorEvent&) { failed = true; });
        ASSERT_TRUE(h.pumpUntil([&] { return failed || answers > before; })) << i;
        if (failed) {
            // A login empties the stalled queue for the next case.
            s.LogIn("ann", password, false, count, count);
            // The target is read after LogIn has returned, which relies on its answer arriving
            // only while the loop is pumped.
            const int expected = answers + 1;
            ASSERT_TRUE(h.pumpUntil([&] { return answers == expected; })) << i;
        }
    }
    s.SubmitScore(5, std::string("tag"), count, count);
    s.LogOut();
    s.LogInAnonymous(5, count, count);
    // The last three calls were started without waiting in between, so both the queue and the
    // running transfers have to drain before the lines are complete.
    ASSERT_TRUE(h.pumpUntil([&] { return !s.HasQueuedRequests() && h.http->activeTransfers() == 0; }));

    EXPECT_TRUE(startsWith(h.lines, "LM Status - login: "));
    EXPECT_TRUE(startsWith(h.lines, "LM Complete - login: "));
    EXPECT_TRUE(startsWith(h.lines, "LM Complete - game_highscore: "));
    EXPECT_TRUE(startsWith(h.lines, "LM Error - game_highscore: http_code: "));
    EXPECT_TRUE(startsWith(h.lines, "LM Error - game_highscore: XML Error: "));
    EXPECT_TRUE(startsWith(h.lines, "LM Error - game_highscore: Timeout: "));
    for (const std::string& line : h.lines)
        for (const std::string& secret : {apiKey, password, userCode, payload, std::string(kKey)})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

}  // namespace
}  // namespace nimbrel

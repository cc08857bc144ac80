/*
 * Logs accounts in along parallel lanes: a lane takes the next free index, sends the login on a
 * fresh connection, stores the outcome and moves on from the completion handler, so the number of
 * lanes limits the logins under way. Handlers share the State by shared_ptr, and each writes only
 * the outcome of its own index. logInAll() adds the event loops and the deadline.
 */
#include "Logins.h"

#include <boost/asio/post.hpp>
#include <thread>

#include "LoadClient.h"
#include "Waiting.h"

namespace ingest {

Logins::Logins(IoThreads& io, std::shared_ptr<const GameProtocol> protocol, const ServerAddress& address,
               std::vector<Account> accounts, std::size_t concurrency)
    : state_(std::make_shared<State>(io, std::move(protocol), address, std::move(accounts))),
      concurrency_(concurrency) {
    // Sized up front, so handlers on different threads write to separate elements and the vector
    // never reallocates under them.
    state_->outcomes.resize(state_->accounts.size());
}

void Logins::start() {
    for (std::size_t lane = 0; lane < concurrency_ && lane < state_->accounts.size(); ++lane)
        runLane(state_);
}

// Takes the next account and logs it in; when the answer comes, the lane takes the next one.
void Logins::runLane(const std::shared_ptr<State>& state) {
    // The atomic increment gives each index to one lane; a lane that gets an index past the end
    // stops.
    const std::size_t i = state->next++;
    if (i >= state->accounts.size()) return;
    auto client =
        LoadClient::create(state->io.context(), state->address, LoadClient::Reuse::CloseAfterAnswer);
    const Account& account = state->accounts[i];
    auto body =
        std::make_shared<const std::string>(state->protocol->loginBody(account.name, account.password));
    // Taken before the work is queued, so `took` includes the wait for the loop and the connection
    // setup.
    const auto began = Clock::now();
    boost::asio::post(client->strand(), [state, client, body, i, began] {
        // The connection keeps itself alive while its request is under way.
        client->post(kLoginPath, body, [state, i, began](Reply reply) {
            LoginOutcome& out = state->outcomes[i];
            out.took = Clock::now() - began;
            if (reply.error) {
                out.result = LoginResult::ConnectionLost;
            } else if (auto key = state->protocol->apiKeyOf(reply.body)) {
                out.result = LoginResult::Accepted;
                out.apiKey = std::move(*key);
            } else {
                out.result =
                    GameProtocol::isUniformFailure(reply.body) ? LoginResult::Busy : LoginResult::Refused;
            }
            // Counted after the outcome is stored, so done() turns true only when each outcome is
            // written.
            ++state->answered;
            runLane(state);
        });
    });
}

std::vector<LoginOutcome> logInAll(std::shared_ptr<const GameProtocol> protocol, const ServerAddress& address,
                                   std::vector<Account> accounts, std::size_t concurrency,
                                   Clock::time_point deadline) {
    IoThreads io(2);
    Logins logins(io, std::move(protocol), address, std::move(accounts), concurrency);
    logins.start();
    waitUntil(deadline, [&] { return logins.done(); });
    // Joins the loop threads first, so a late answer cannot write to the outcomes while they are
    // copied.
    io.stop();
    return logins.outcomes();
}

}  // namespace ingest

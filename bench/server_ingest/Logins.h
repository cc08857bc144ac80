#pragma once
// Logs accounts in, each on a short connection of its own (closed after the answer), at most
// `concurrency` at a time: all at once for a burst, or a few at a time to set up players.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "GameProtocol.h"
#include "IoThreads.h"
#include "SendPlan.h"
#include "ServerAddress.h"

namespace ingest {

struct Account {
    std::string name;
    std::string password;
};

enum class LoginResult {
    Unanswered,      // no answer yet when the login run was stopped
    Accepted,        // http_code 200 with an ApiKey
    Busy,            // the server's uniform failure envelope
    Refused,         // another failure envelope, or an answer that is no envelope
    ConnectionLost,  // the connection failed or closed without an answer
};

struct LoginOutcome {
    LoginResult result = LoginResult::Unanswered;
    std::string apiKey;
    Clock::duration took{};
};

class Logins final {
  public:
    Logins(IoThreads& io, std::shared_ptr<const GameProtocol> protocol, const ServerAddress& address,
           std::vector<Account> accounts, std::size_t concurrency);

    void start();
    std::size_t answered() const { return state_->answered.load(); }
    bool done() const { return answered() == state_->accounts.size(); }
    // One per account, in order; read only once the event loop has stopped.
    const std::vector<LoginOutcome>& outcomes() const { return state_->outcomes; }

  private:
    struct State {
        IoThreads& io;
        std::shared_ptr<const GameProtocol> protocol;
        const ServerAddress& address;
        std::vector<Account> accounts;
        std::vector<LoginOutcome> outcomes;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> answered{0};
    };
    static void runLane(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::size_t concurrency_;
};

// Logs every account in on its own event loop and waits, at most until the deadline; accounts not
// logged in by then stay Unanswered.
std::vector<LoginOutcome> logInAll(std::shared_ptr<const GameProtocol> protocol, const ServerAddress& address,
                                   std::vector<Account> accounts, std::size_t concurrency,
                                   Clock::time_point deadline);

}  // namespace ingest

#pragma once
// A crowd of players on one event loop, each posting its records over its own keep-alive
// connection (RecordSender). A player whose login failed is in the crowd without a connection:
// its records are due all the same, and never acknowledged.

#include <memory>
#include <vector>

#include "IoThreads.h"
#include "Logins.h"
#include "RecordSender.h"

namespace ingest {

class Crowd final {
  public:
    // Player i of `logins` posts records i * kIdsPerPlayer + k, k < recordsPerPlayer, to
    // addresses[i % addresses.size()]; the first `prebuilt` bodies of each are encrypted here.
    static constexpr std::int64_t kIdsPerPlayer = 1000000;
    Crowd(IoThreads& io, std::shared_ptr<const GameProtocol> protocol,
          const std::vector<LoginOutcome>& logins, const std::vector<const ServerAddress*>& addresses,
          std::size_t recordsPerPlayer, std::size_t prebuilt);

    std::size_t loggedIn() const;
    std::size_t size() const { return members_.size(); }

    // Opens the logged-in players' connections; waits until all are open or the deadline passes.
    // Returns how many are open.
    std::size_t connect(Clock::time_point deadline);
    // Starts every player on the plan; paced plans of player i start (and end) i/n of `spread` later.
    void start(const SendPlan& plan, Clock::duration spread = {});

    const LiveCounts& live() const { return *live_; }
    bool finished() const { return live_->finished.load() == loggedIn(); }
    // Every player's tally, in order; only once the event loop has stopped.
    std::vector<SendTally> tallies() const;

  private:
    struct Member {
        std::shared_ptr<RecordSender> sender;  // null: not logged in
        SendTally absent;                      // the tally of a player without a sender
    };
    std::shared_ptr<LiveCounts> live_ = std::make_shared<LiveCounts>();
    std::vector<Member> members_;
};

}  // namespace ingest

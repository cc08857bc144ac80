#pragma once
// One player posting game_log records over one keep-alive connection, as its plan says: on a
// schedule or as fast as the answers come, one request at a time. A record held up behind a slow
// answer goes out late, and its latency counts from its scheduled time. A request that lost its
// answer is sent again with the identical Data text, as the game does, until it is answered.

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "LoadClient.h"
#include "RecordBodies.h"
#include "SendPlan.h"

namespace ingest {

// Counts a whole crowd of senders shares while they run.
struct LiveCounts {
    std::atomic<std::size_t> connected{0};
    std::atomic<std::size_t> acknowledged{0};
    std::atomic<std::size_t> answeredOnce{0};  // senders that have had an answer of any kind
    std::atomic<std::size_t> finished{0};      // senders with nothing left to send
};

class RecordSender final : public std::enable_shared_from_this<RecordSender> {
  public:
    RecordSender(boost::asio::io_context& io, const ServerAddress& address, RecordBodies bodies,
                 std::shared_ptr<LiveCounts> live);

    // Opens the connection ahead of the first record; retried until it succeeds.
    void connect();
    // Starts sending; safe from any thread.
    void start(const SendPlan& plan);
    // What came of it; read only once the event loop has stopped.
    const SendTally& tally() const { return tally_; }

  private:
    void tryConnect();
    void next();
    void send(Clock::time_point scheduled);
    void onReply(Clock::time_point scheduled, Reply reply);
    void finish();

    std::shared_ptr<LoadClient> client_;
    boost::asio::steady_timer timer_;
    RecordBodies bodies_;
    std::shared_ptr<LiveCounts> live_;
    SendTally tally_;
    bool connecting_ = false;
    bool started_ = false;
    std::size_t k_ = 0;
    RecordBodies::Body current_;
};

}  // namespace ingest

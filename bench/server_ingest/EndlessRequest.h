#pragma once
// A hostile connection: it starts a game_log request and never finishes its header, sending
// `chunk` more header bytes after every `pause` (one byte a second is a slow client; big chunks
// with no pause flood the server). When the server answers or closes the connection, it opens a
// new one and starts over.

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <string>

#include "SendPlan.h"
#include "ServerAddress.h"

namespace ingest {

struct EndlessPlan {
    std::size_t chunkBytes = 1;
    Clock::duration pause = std::chrono::seconds(1);
};

struct EndlessTally {
    std::size_t connections = 0;    // opened
    std::size_t endedByServer = 0;  // answered or closed by the server
    std::uint64_t bytesSent = 0;
};

class EndlessRequest final : public std::enable_shared_from_this<EndlessRequest> {
  public:
    EndlessRequest(boost::asio::io_context& io, const ServerAddress& address, EndlessPlan plan);

    void start();
    // Read only once the event loop has stopped.
    const EndlessTally& tally() const { return tally_; }

  private:
    void open();
    void sendMore();
    void watchForAnswer();
    void reopen();

    boost::asio::strand<boost::asio::io_context::executor_type> strand_;
    const ServerAddress& address_;
    EndlessPlan plan_;
    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer timer_;
    std::string start_;  // the request line and the start of an endless header
    std::string chunk_;
    std::array<char, 4096> answer_{};
    unsigned generation_ = 0;  // of the connection: handlers of a closed one stop
    EndlessTally tally_;
};

}  // namespace ingest

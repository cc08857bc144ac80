#pragma once
// One HTTP/1.1 connection of the load generator to the server under test, on Asio (no thread of
// its own). One request at a time: post() connects first when the connection is not open (or was
// lost), writes the request and reads the whole answer. Every call and every completion runs on
// the connection's strand; call post() and close() only from there (or before the loop runs).

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ServerAddress.h"

namespace ingest {

struct Reply {
    boost::system::error_code error;  // set: no answer (no connection, lost or timed out)
    unsigned status = 0;              // the HTTP status
    std::string body;
};

class LoadClient final : public std::enable_shared_from_this<LoadClient> {
  public:
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
    using Done = std::function<void(Reply)>;
    enum class Reuse { KeepAlive, CloseAfterAnswer };

    static std::shared_ptr<LoadClient> create(boost::asio::io_context& io, const ServerAddress& address,
                                              Reuse reuse);
    LoadClient(Strand strand, const ServerAddress& address, Reuse reuse);

    const Strand& strand() const { return strand_; }

    // Opens the connection (post() does so too when needed).
    void connect(std::function<void(boost::system::error_code)> done);
    // POSTs a form body to path; `done` gets the answer. The body and `done` are kept until then,
    // so `done` must not hold this connection (nor what holds it) strongly.
    void post(std::string path, std::shared_ptr<const std::string> body, Done done);
    void close();

  private:
    void write();
    void read();
    void fail(boost::system::error_code error);

    Strand strand_;
    const ServerAddress& address_;
    Reuse reuse_;
    boost::beast::tcp_stream stream_;
    bool open_ = false;
    boost::beast::flat_buffer buffer_;
    std::string head_;
    std::shared_ptr<const std::string> body_;
    std::optional<boost::beast::http::response_parser<boost::beast::http::string_body>> parser_;
    Done done_;
};

}  // namespace ingest

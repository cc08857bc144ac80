/*
 * Sends one POST at a time: post() stores the request and connects if needed, then write() and
 * read() follow as completions, and either read() or fail() hands over the Reply. Each completion
 * holds a shared_ptr to the client, which keeps it alive while an operation is pending. The
 * request's head, body and callback have one slot each, so a second post() before the answer would
 * overwrite them.
 */
#include "LoadClient.h"

#include <array>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <chrono>

namespace ingest {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

// Longer than any scenario: a scenario ends its connections itself when its time is up.
constexpr auto kIoTimeout = std::chrono::seconds(120);
// Answers of the research protocol are small envelopes.
constexpr std::uint64_t kMaxAnswerBytes = 1024 * 1024;

}  // namespace

std::shared_ptr<LoadClient> LoadClient::create(asio::io_context& io, const ServerAddress& address,
                                               Reuse reuse) {
    return std::make_shared<LoadClient>(asio::make_strand(io), address, reuse);
}

LoadClient::LoadClient(Strand strand, const ServerAddress& address, Reuse reuse)
    : strand_(strand), address_(address), reuse_(reuse), stream_(strand_) {}

void LoadClient::connect(std::function<void(error_code)> done) {
    const asio::ip::tcp::endpoint to(asio::ip::address_v4::loopback(), address_.port());
    // Set anew for connecting, writing and reading, so the limit holds for each step and not for
    // the whole request.
    stream_.expires_after(kIoTimeout);
    stream_.async_connect(to, [self = shared_from_this(), done = std::move(done)](error_code ec) {
        if (!ec) {
            self->open_ = true;
            // Without no_delay, Nagle's algorithm could hold back small writes and add to the
            // measured latency.
            self->stream_.socket().set_option(asio::ip::tcp::no_delay(true), ec);
        }
        done(ec);
    });
}

void LoadClient::post(std::string path, std::shared_ptr<const std::string> body, Done done) {
    body_ = std::move(body);
    done_ = std::move(done);
    head_ = "POST " + path +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: " +
            std::to_string(body_->size()) + "\r\n" +
            (reuse_ == Reuse::CloseAfterAnswer ? "Connection: close\r\n" : "") + "\r\n";
    if (open_) {
        write();
        return;
    }
    connect([self = shared_from_this()](error_code ec) {
        if (ec)
            self->fail(ec);
        else
            self->write();
    });
}

void LoadClient::write() {
    // Head and body go out in one gathered write without being joined; the buffers only point at
    // them, so both are members that outlive the operation.
    const std::array<asio::const_buffer, 2> parts{asio::buffer(head_), asio::buffer(*body_)};
    stream_.expires_after(kIoTimeout);
    asio::async_write(stream_, parts, [self = shared_from_this()](error_code ec, std::size_t) {
        if (ec)
            self->fail(ec);
        else
            self->read();
    });
}

void LoadClient::read() {
    // A parser reads a single message, so each answer needs a new one.
    parser_.emplace();
    parser_->body_limit(kMaxAnswerBytes);
    stream_.expires_after(kIoTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
        if (ec) {
            self->fail(ec);
            return;
        }
        auto answer = self->parser_->release();
        // Closing comes before the callback, so that a post() made from within it finds open_
        // false and connects again.
        if (!answer.keep_alive() || self->reuse_ == Reuse::CloseAfterAnswer) self->close();
        Reply reply{{}, answer.result_int(), std::move(answer.body())};
        self->body_.reset();
        // done_ is emptied before the call because the callback may call post(), which stores the
        // next one there.
        std::exchange(self->done_, nullptr)(std::move(reply));
    });
}

void LoadClient::fail(error_code error) {
    close();
    body_.reset();
    std::exchange(done_, nullptr)(Reply{error, 0, {}});
}

void LoadClient::close() {
    error_code ignored;  // closing a socket that is already gone changes nothing
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
    // Bytes left from the old connection would otherwise be parsed as the start of the next
    // answer.
    buffer_.clear();
    open_ = false;
}

}  // namespace ingest
